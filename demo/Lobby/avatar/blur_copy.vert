#version 330 core
// Pass 0: the down-sampling copy. Four taps half a source texel apart round each target texel
// average the picture as it shrinks, instead of skipping texels.
in vec3 a_position;
in vec2 a_uv;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = u_view_projection * u_model * vec4(a_position, 1.0);
}
