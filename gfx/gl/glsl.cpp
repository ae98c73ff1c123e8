// GLSL bodies of the vertex and pixel stages. Constants are reached by their names, which the
// program defines as components of the vec4 arrays `vs` and `fs` at their packed offsets.

#include <cstring>

#include "gfx/gl/gl.h"

namespace {

// Each matrix row is dotted with (x, y, 1), so its third component is a translation: row (1, 0,
// 0.25) moves x by 0.25. w stays 1, so the mapping is affine and no perspective is applied.
const char* const s_xyVert = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
void main() {
    vec3 p = vec3(a_position, 1.0);
    gl_Position = vec4(dot(v_matrix_xyw_0.xyz, p), dot(v_matrix_xyw_1.xyz, p), 0.0, 1.0);
}
)";

// Texture coordinates go through their own two rows, so a row (0.5, 0, 0.25) maps u from 0..1 to
// 0.25..0.75. Pixel stages that read v_uv must be linked with a vertex stage that writes it;
// xy.vert does not.
const char* const s_xyUvVert = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    vec3 p = vec3(a_position, 1.0);
    gl_Position = vec4(dot(v_matrix_xyw_0.xyz, p), dot(v_matrix_xyw_1.xyz, p), 0.0, 1.0);
    vec3 t = vec3(a_uv, 1.0);
    v_uv = vec2(dot(v_matrix_uvw_0_0.xyz, t), dot(v_matrix_uvw_0_1.xyz, t));
}
)";

// v_uv_bounds holds a corner and a size, so (0.25, 0.5, 0.125, 0.25) gives the limits (0.25, 0.5)
// and (0.375, 0.75). All vertices output the same limits, so interpolation leaves them constant
// for the pixel stage's inside test.
const char* const s_glyphVert = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
out vec2 v_uv_min;
out vec2 v_uv_max;
void main() {
    vec3 p = vec3(a_position, 1.0);
    gl_Position = vec4(dot(v_matrix_xyw_0.xyz, p), dot(v_matrix_xyw_1.xyz, p), 0.0, 1.0);
    vec3 t = vec3(a_uv, 1.0);
    v_uv = vec2(dot(v_matrix_uvw_0_0.xyz, t), dot(v_matrix_uvw_0_1.xyz, t));
    v_uv_min = v_uv_bounds.xy;
    v_uv_max = v_uv_bounds.xy + v_uv_bounds.zw;
}
)";

// Helpers shared by every pixel stage: saturate with NaN as 0, guarded ramps and divisions,
// the smooth steps, the outline band and the soft clip.
const char* const s_pixelCommon = R"(
layout(origin_upper_left) in vec4 gl_FragCoord;
out vec4 o_color;
float sat(float x) { return x > 0.0 ? min(x, 1.0) : 0.0; }
float ramp(float n, float d) { return d != 0.0 ? sat(n / d) : (n > 0.0 ? 1.0 : 0.0); }
float sdiv(float n, float d) { return d != 0.0 ? n / d : 0.0; }
float ss(float t) { return t * t * (3.0 - 2.0 * t); }
float E(float e, float v) { return ss(sat((v - e + 0.8) * 0.625)); }
float e2(float e, float v) { return ss(sat((v - e + 0.1) / 0.2)); }
float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 desat(vec3 c, float s) { float l = lum(c); return vec3(l) + s * (c - vec3(l)); }
// 1 within t of either end of [start, end] on one axis, 0 inside.
float border(float start, float end, float t, float v) {
    return (1.0 - e2(start + t, v)) + e2(end - t, v);
}
// The band of width t inside the pixel rectangle R (x, y, width, height).
float outline(vec4 R, float t, vec2 p) {
    return sat(border(R.x, R.x + R.z, t, p.x) + border(R.y, R.y + R.w, t, p.y));
}
#ifdef f_min_pt
float softClip() {
    vec2 p = gl_FragCoord.xy;
    return f_opacity * ramp(p.y - f_min_pt.y, f_low_pt.y - f_min_pt.y) *
           ramp(p.x - f_min_pt.x, f_low_pt.x - f_min_pt.x) *
           ramp(f_max_pt.y - p.y, f_max_pt.y - f_high_pt.y) *
           ramp(f_max_pt.x - p.x, f_max_pt.x - f_high_pt.x);
}
#endif
vec3 adjustYCbCr(float Y, float Cb, float Cr, float lightness, float saturation) {
    Y *= lightness;
    Cb *= saturation;
    Cr *= saturation;
    return vec3(sat(Y + 1.402 * Cr), sat(Y - 0.34414 * Cb - 0.71414 * Cr), sat(Y + 1.772 * Cb));
}
)";

// The tinted colour is split into luma and chroma so that lightness and saturation scale
// separately. Pure red gives Y 0.299, Cb -0.169, Cr 0.5, and with both factors at 1 it converts
// back to red; saturation 0 leaves grey. Alpha bypasses the conversion and is only scaled by
// softClip, which already includes f_opacity.
const char* const s_imageFrag = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
void main() {
    vec4 c = texture(u_texture, v_uv) * f_color;
    float Y = lum(c.rgb);
    float Cb = clamp(-0.16874 * c.r - 0.33126 * c.g + 0.5 * c.b, -0.5, 0.5);
    float Cr = clamp(0.5 * c.r - 0.41869 * c.g - 0.08131 * c.b, -0.5, 0.5);
    o_color = vec4(adjustYCbCr(Y, Cb, Cr, f_lightness, f_saturation), softClip() * c.a);
}
)";

// One texture carries three planes in its alpha channel: Y in the first two thirds of v, then Cb
// and Cr side by side in the last third. At uv (0.5, 0.5) the reads are Y at (0.5, 0.333), Cb at
// (0.25, 0.833) and Cr at (0.75, 0.833). Chroma is stored around 0.5, hence the subtraction.
// Unlike image.frag, the tint is applied after the conversion to RGB.
const char* const s_avplayerFrag = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
void main() {
    float u = v_uv.x;
    float v = v_uv.y;
    float Y = texture(u_texture, vec2(u, v * 2.0 / 3.0)).a;
    float Cb = texture(u_texture, vec2(u / 2.0, v / 3.0 + 2.0 / 3.0)).a - 0.5;
    float Cr = texture(u_texture, vec2(u / 2.0 + 0.5, v / 3.0 + 2.0 / 3.0)).a - 0.5;
    vec3 rgb = adjustYCbCr(Y, Cb, Cr, f_lightness, f_saturation) * f_color.rgb;
    o_color = vec4(rgb, softClip() * f_color.a);
}
)";

// The shadow is the same glyph read at a shifted coordinate, and inside() zeroes reads beyond the
// glyph's limits so that neighbours in the texture do not show. S is the shadow left uncovered by
// the glyph, and G is the glyph's share after S. With sA 0.8 and gA 0.5, S is 0.3 and G is 0.2,
// giving alpha 0.5. The shadow adds no colour, so it is black. A tint mask of 1 forces white
// before tinting, so the tint colour alone shows.
const char* const s_glyphFrag = R"(
in vec2 v_uv;
in vec2 v_uv_min;
in vec2 v_uv_max;
uniform sampler2D u_texture;
float inside(vec2 q) {
    return (all(greaterThanEqual(q, v_uv_min)) && all(lessThanEqual(q, v_uv_max))) ? 1.0 : 0.0;
}
void main() {
    vec2 s = v_uv - f_shadow_offset;
    float sA = texture(u_texture, s).a * f_shadow_opacity * inside(s);
    vec4 g = texture(u_texture, v_uv);
    g.rgb = min(g.rgb + f_tint_mask.rgb, vec3(1.0));
    g.a = min(g.a, 1.0);
    g *= f_tint_color;
    float gA = g.a * inside(v_uv);
    float S = max(sA - gA, 0.0);
    float G = max(gA - S, 0.0);
    o_color = vec4(desat(G * g.rgb, f_saturation), softClip() * (S + G));
}
)";

// ramp divides by f_inv_w.x, so that value acts as the gradient's length in pixels: start 100 and
// length 200 give t 0.25 at x 150. A length of 0 becomes a hard step from f_color0 to f_color1 at
// the start.
const char* const s_fillFrag = R"(
void main() {
    float t = ramp(gl_FragCoord.x - f_x0.x, f_inv_w.x);
    vec4 c = f_color0 + t * (f_color1 - f_color0);
    o_color = vec4(desat(c.rgb, f_saturation), softClip() * c.a);
}
)";

// Fragment centres lie at half pixels, so whole-number edges come out crisp: with x 10 and
// thickness 2, columns 10.5 and 11.5 are covered and 12.5 is not. outline() also yields 1 beyond
// the rectangle, so the drawn quad or the soft clip has to end at its edge.
const char* const s_rectangleFrag = R"(
void main() {
    float B = outline(f_rect, f_thickness, gl_FragCoord.xy);
    o_color = vec4(f_color.rgb, softClip() * B * f_color.a);
}
)";

// The outline shown only in the four corner squares of side f_side.
const char* const s_bracketsFrag = R"(
void main() {
    vec2 p = gl_FragCoord.xy;
    vec4 R = f_rect;
    float B = outline(R, f_thickness, p);
    float C = sat(border(R.x, R.x + R.z, f_side, p.x) * border(R.y, R.y + R.w, f_side, p.y));
    o_color = vec4(f_color.rgb, softClip() * B * C * f_color.a);
}
)";

// quad() finds where each slanted edge crosses the pixel's own row or column, then multiplies four
// coverages that E fades over 1.6 pixels. The bl and br corners need the smaller y, since coverage
// lies between yB and yT. A zero divisor makes sdiv return 0, which pins that edge to its base
// corner. Between the outer and inner shapes the box colour is opaque; inside the inner one the
// result is black with alpha f_box_color.a, e.g. 1 - 1 * (1 - 0.6) = 0.6.
const char* const s_boxFrag = R"(
float quad(vec2 tl, vec2 tr, vec2 bl, vec2 br, vec2 dx, vec2 dy) {
    vec2 p = gl_FragCoord.xy;
    float xL = bl.x + sdiv(p.y - bl.y, dy.x) * (tl.x - bl.x);
    float xR = br.x + sdiv(p.y - br.y, dy.y) * (tr.x - br.x);
    float yB = bl.y + sdiv(p.x - bl.x, dx.x) * (br.y - bl.y);
    float yT = tl.y + sdiv(p.x - tl.x, dx.y) * (tr.y - tl.y);
    return E(xL, p.x) * (1.0 - E(xR, p.x)) * E(yB, p.y) * (1.0 - E(yT, p.y));
}
void main() {
    float O = quad(f_outer_tl, f_outer_tr, f_outer_bl, f_outer_br, f_outer_dx, f_outer_dy);
    float I = quad(f_inner_tl, f_inner_tr, f_inner_bl, f_inner_br, f_inner_dx, f_inner_dy);
    o_color = vec4((1.0 - I) * f_box_color.rgb, softClip() * (O - I * (1.0 - f_box_color.a)));
}
)";

// Rings repeat every 1 / f_invradius pixels and move outward as f_expansion grows; their filled
// share widens from 0.1 at the centre to 0.9 seven periods out. xl and xr are the slanted edges at
// this pixel's row. Each has a white stroke f_stroke_width wide just inside it, next to a gradient
// that fades to black, and the two sides blend across 2 * f_merge_width around top.x. K.a is 1
// between the edges and hides the base. Outside them the texture shows plainly where Rg is 1 and
// is covered by f_rings_color elsewhere.
const char* const s_backgroundFrag = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
void main() {
    vec2 p = gl_FragCoord.xy;
    float px = p.x;
    float py = p.y;
    float d = length(p - f_center);
    float f = fract(d * f_invradius - f_expansion);
    float w = 0.1 + 0.8 * ss(sat(d * f_invradius / 7.0));
    float Rg = ss(min(128.0 * f, 1.0)) * (1.0 - ss(sat(128.0 * (f - w))));
    float sw = f_stroke_width;
    float gw = f_gradient_width;
    float mw = f_merge_width;
    vec2 top = f_top_pt;
    vec2 left = f_left_pt;
    vec2 right = f_right_pt;
    float xr = top.x + sdiv(py - top.y, right.y - top.y) * (right.x - top.x);
    float xl = left.x + sdiv(py - left.y, top.y - left.y) * (top.x - left.x);
    const vec4 black = vec4(0.0, 0.0, 0.0, 1.0);
    vec4 Cr = mix(black, f_right_color, ss(ramp(px - (xr - sw - gw), gw))) * (1.0 - E(xr - sw, px)) +
              vec4(E(xr - sw, px) - E(xr, px));
    vec4 Cl = mix(f_left_color, black, ss(ramp(px - (xl + sw), gw))) * E(xl + sw, px) +
              vec4(E(xl, px) - E(xl + sw, px));
    float m = ss(ramp(px - (top.x - mw), 2.0 * mw));
    vec4 K = mix(Cl, Cr, m);
    float k = f_rings_color.a * (1.0 - Rg * (1.0 - K.a));
    vec3 base = mix(texture(u_texture, v_uv).rgb, f_rings_color.rgb, k);
    vec3 rgb = K.rgb * K.a + (1.0 - K.a) * base;
    o_color = vec4(desat(rgb, f_saturation), softClip());
}
)";

// Hard comparisons give a line exactly one pixel wide: for x 10 and width 5, only columns 10.5 and
// 14.5 pass the horizontal test. softClip is not called, so neither f_opacity nor the clip limits
// affect this stage.
const char* const s_boundsFrag = R"(
void main() {
    vec2 p = gl_FragCoord.xy;
    vec4 R = f_rect;
    bool edge = p.x < R.x + 1.0 || p.x >= R.x + R.z - 1.0 || p.y < R.y + 1.0 ||
                p.y >= R.y + R.w - 1.0;
    o_color = vec4(f_color.rgb, edge ? f_color.a : 0.0);
}
)";

// Distance is scaled so that 1 is the disc's rim. Each band() rises over 1 / m, so zones change
// colour over 0.2 from 0.5, 0.62 and 0.78, and the disc fades out between 0.9 and 1. Texture alpha
// is subtracted from the zones and added to the u_color1 weight, so at alpha 1 the colour is
// u_color1 mixed towards f_color by f_color.a.
const char* const s_chipFrag = R"(
in vec2 v_uv;
uniform sampler2D u_texture;
float band(float d, float e, float m) { return ss(sat((d - e) * m)); }
void main() {
    float d = length(gl_FragCoord.xy - u_center) * f_inv_radius;
    float s0 = band(d, 0.5, 5.0);
    float s1 = band(d, 0.62, 5.0);
    float s2 = band(d, 0.78, 5.0);
    float s3 = band(d, 0.9, 10.0);
    float a = texture(u_texture, v_uv).a;
    float band0 = max(s0 * (1.0 - s1) - a, 0.0);
    float band1 = max(s1 * (1.0 - s2) - a, 0.0);
    float band2 = max(s2 * (1.0 - s3) - a, 0.0);
    float centre = max(1.0 - s0 - a, 0.0);
    vec3 c = centre * u_color0.rgb + min(a + band0, 1.0) * u_color1.rgb + band1 * u_color2.rgb +
             band2 * u_color3.rgb;
    c = mix(c, f_color.rgb, a * f_color.a);
    o_color = vec4(desat(c, f_saturation), softClip() * (1.0 - s3));
}
)";

// A body has no #version line and does not declare its constants, so it compiles only once that
// text is placed in front of it.
struct StageBody {
    const char* file;
    const char* body;
};

// clang-format off
const StageBody s_bodies[] = {
    {"glyph.vert",      s_glyphVert},
    {"xy.vert",         s_xyVert},
    {"xy_uv.vert",      s_xyUvVert},
    {"avplayer.frag",   s_avplayerFrag},
    {"background.frag", s_backgroundFrag},
    {"bounds.frag",     s_boundsFrag},
    {"box.frag",        s_boxFrag},
    {"brackets.frag",   s_bracketsFrag},
    {"chip.frag",       s_chipFrag},
    {"fill.frag",       s_fillFrag},
    {"glyph.frag",      s_glyphFrag},
    {"image.frag",      s_imageFrag},
    {"rectangle.frag",  s_rectangleFrag},
};
// clang-format on

} // namespace

// The match is exact and case-sensitive, so a name with a folder in front finds nothing. The
// result points to a string literal and must not be freed.
const char* FindStageBody(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    for (const StageBody& b : s_bodies) {
        if (strcmp(b.file, fileName) == 0) return b.body;
    }
    return nullptr;
}

// This text belongs after the constant defines, because softClip exists only if f_min_pt is
// already a macro, and before the body, which uses its helpers and writes o_color. It also puts
// the gl_FragCoord origin at the upper left, so y grows downwards in the pixel stages.
const char* PixelStageCommon() {
    return s_pixelCommon;
}
