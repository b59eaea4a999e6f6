#version 330 core
// Pass 1: the vertical half of one blur iteration. The seven taps' step is "_DownSampleValue"
// texels, so later iterations (which add one to it) spread wider.
in vec3 a_position;
in vec2 a_uv;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_step;
uniform sampler2D _MainTex;
uniform float _DownSampleValue;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_step = vec2(0.0, 1.0) / vec2(textureSize(_MainTex, 0)) * _DownSampleValue;
  gl_Position = u_view_projection * u_model * vec4(a_position, 1.0);
}
