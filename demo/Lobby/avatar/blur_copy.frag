#version 330 core
in vec2 v_uv;
uniform sampler2D _MainTex;
uniform float _DownSampleValue;
out vec4 frag_color;
void main() {
  vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
  vec2 d = texel * 0.5 * max(_DownSampleValue, 1.0);
  frag_color = 0.25 * (texture(_MainTex, v_uv + vec2(d.x, d.y)) +
                       texture(_MainTex, v_uv + vec2(-d.x, d.y)) +
                       texture(_MainTex, v_uv + vec2(d.x, -d.y)) +
                       texture(_MainTex, v_uv + vec2(-d.x, -d.y)));
}
