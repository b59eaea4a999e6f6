#version 330 core
// Seven taps with Gaussian weights along the pass's direction.
in vec2 v_uv;
in vec2 v_step;
uniform sampler2D _MainTex;
out vec4 frag_color;
const float weights[4] = float[](0.4, 0.15, 0.1, 0.05);
void main() {
  vec4 sum = texture(_MainTex, v_uv) * weights[0];
  for (int i = 1; i < 4; ++i) {
    sum += texture(_MainTex, v_uv + v_step * float(i)) * weights[i];
    sum += texture(_MainTex, v_uv - v_step * float(i)) * weights[i];
  }
  frag_color = sum;
}
