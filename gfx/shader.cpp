#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/renderer.h"
#include "gfx/shader.h"
#include "gfx/texture.h"

namespace {

// clang-format off
const ShaderProgramDef s_programs[] = {
    {"avplayer",   "xy_uv.vert", "avplayer.frag"},
    {"background", "xy_uv.vert", "background.frag"},
    {"bounds",     "xy.vert",    "bounds.frag"},
    {"box",        "xy.vert",    "box.frag"},
    {"brackets",   "xy.vert",    "brackets.frag"},
    {"chip",       "xy_uv.vert", "chip.frag"},
    {"fill",       "xy.vert",    "fill.frag"},
    {"glyph",      "glyph.vert", "glyph.frag"},
    {"image",      "xy_uv.vert", "image.frag"},
    {"rectangle",  "xy.vert",    "rectangle.frag"},
};
// clang-format on

// One constant of a stage's buffer; the buffer's offsets follow from the order (LayOutStage).
struct ShaderConstantDef {
    const char* name = nullptr;
    // Index into the size table of ShaderVariableSize.
    uint8_t type = ShaderFloat;
};

template <size_t N>
using Constants = std::array<ShaderConstantDef, N>;

template <size_t N>
constexpr Constants<N> List(const ShaderConstantDef (&rows)[N]) {
    return std::to_array(rows);
}

// Joins constant lists, so stages that begin alike share their first rows.
template <size_t... N>
constexpr Constants<(N + ...)> Join(const Constants<N>&... parts) {
    Constants<(N + ...)> out{};
    // The fold runs left to right, and at moves past each part as it is copied. Joining kOpacity,
    // kSaturation and kClip gives 1 + 1 + 4 = 6 entries in that order.
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
    return out;
}

constexpr auto kOpacity = List({{"f_opacity", ShaderFloat}});
constexpr auto kSaturation = List({{"f_saturation", ShaderFloat}});
// The soft clip that UseShader and SetBounds set.
constexpr auto kClip = List({{"f_min_pt", ShaderFloat2},
                             {"f_max_pt", ShaderFloat2},
                             {"f_low_pt", ShaderFloat2},
                             {"f_high_pt", ShaderFloat2}});
// Offsets are 0 and 4 for the two floats, then 8, 16, 24 and 32 for the clip points. Whatever is
// joined after this list starts from byte 40.
constexpr auto kClipped = Join(kOpacity, kSaturation, kClip);

// Fills 8 rows: the bounds in row 0, the matrices in rows 1 to 3 and 4 to 6, and the shadow offset
// in row 7.
constexpr auto s_glyphVert = List({{"v_uv_bounds", ShaderFloat4},
                                   {"v_matrix_xyw", ShaderMatrix3x3},
                                   {"v_matrix_uvw_0", ShaderMatrix3x3},
                                   {"v_shadow_offset", ShaderFloat4}});
constexpr auto s_xyVert = List({{"v_matrix_xyw", ShaderMatrix3x3}});
// SetTexture looks for v_matrix_uvw_0 to decide whether a program takes a texture, so programs
// built on xy.vert ignore textures.
constexpr auto s_xyUvVert = Join(s_xyVert, List({{"v_matrix_uvw_0", ShaderMatrix3x3}}));

// The three floats end at byte 12, where an 8-byte point would cross a row, so f_min_pt moves to
// 16 and f_color lands at 48. Reordering the entries changes these offsets.
constexpr auto s_imageFrag = Join(kOpacity, kSaturation, List({{"f_lightness", ShaderFloat}}),
                                  kClip, List({{"f_color", ShaderFloat4}}));
constexpr auto s_backgroundFrag = Join(kClipped, List({{"f_center", ShaderFloat2},
                                                       {"f_invradius", ShaderFloat},
                                                       {"f_expansion", ShaderFloat},
                                                       {"f_rings_color", ShaderFloat4},
                                                       {"f_top_pt", ShaderFloat2},
                                                       {"f_left_pt", ShaderFloat2},
                                                       {"f_right_pt", ShaderFloat2},
                                                       {"f_left_color", ShaderFloat4},
                                                       {"f_right_color", ShaderFloat4},
                                                       {"f_stroke_width", ShaderFloat},
                                                       {"f_gradient_width", ShaderFloat},
                                                       {"f_merge_width", ShaderFloat}}));
// Has no clip points, so the values SetBounds writes for this program are dropped.
constexpr auto s_boundsFrag = List({{"f_color", ShaderFloat4}, {"f_rect", ShaderFloat4}});
constexpr auto s_boxFrag = Join(kClipped, List({{"f_outer_tl", ShaderFloat2},
                                                {"f_outer_tr", ShaderFloat2},
                                                {"f_outer_bl", ShaderFloat2},
                                                {"f_outer_br", ShaderFloat2},
                                                {"f_inner_tl", ShaderFloat2},
                                                {"f_inner_tr", ShaderFloat2},
                                                {"f_inner_bl", ShaderFloat2},
                                                {"f_inner_br", ShaderFloat2},
                                                {"f_outer_dx", ShaderFloat2},
                                                {"f_outer_dy", ShaderFloat2},
                                                {"f_inner_dx", ShaderFloat2},
                                                {"f_inner_dy", ShaderFloat2},
                                                {"f_box_color", ShaderFloat4}}));
// Without f_saturation the first clip point sits at byte 4 and f_max_pt moves from 12 to 16. The
// same names thus have other offsets than in kClipped, which is why setters look them up by name.
constexpr auto s_rectangleFrag =
    Join(kOpacity, kClip,
         List({{"f_color", ShaderFloat4}, {"f_rect", ShaderFloat4}, {"f_thickness", ShaderFloat}}));
constexpr auto s_bracketsFrag = Join(s_rectangleFrag, List({{"f_side", ShaderFloat}}));
constexpr auto s_chipFrag = Join(kClipped, List({{"u_center", ShaderFloat2},
                                                 {"f_inv_radius", ShaderFloat},
                                                 {"u_color0", ShaderFloat4},
                                                 {"u_color1", ShaderFloat4},
                                                 {"u_color2", ShaderFloat4},
                                                 {"u_color3", ShaderFloat4},
                                                 {"f_color", ShaderFloat4}}));
constexpr auto s_fillFrag = Join(kClipped, List({{"f_color0", ShaderFloat4},
                                                 {"f_color1", ShaderFloat4},
                                                 {"f_x0", ShaderFloat2},
                                                 {"f_inv_w", ShaderFloat2}}));
constexpr auto s_glyphFrag = Join(kClipped, List({{"f_shadow_offset", ShaderFloat2},
                                                  {"f_shadow_opacity", ShaderFloat},
                                                  {"f_tint_mask", ShaderFloat4},
                                                  {"f_tint_color", ShaderFloat4}}));

// Ties a file name to its constants. The span only views a list, which must outlive the table; the
// lists here have static storage.
struct ShaderStageDef {
    const char* fileName; // "xy.vert", "image.frag" ...
    std::span<const ShaderConstantDef> constants;
};

// clang-format off
const ShaderStageDef s_vertexStages[] = {
    {"glyph.vert", s_glyphVert},
    {"xy.vert",    s_xyVert},
    {"xy_uv.vert", s_xyUvVert},
};
// Searched from start to end, so the order is free. The file names must match those in s_programs,
// or the stage gets no constants.
const ShaderStageDef s_pixelStages[] = {
    {"avplayer.frag",   s_imageFrag},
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

bool VariableLess(const ShaderVariable& a, const ShaderVariable& b) {
    return NameLess(a.name, b.name.c_str());
}

// Lays out one stage's constants as the compiled buffers do: a variable that would straddle a
// 16-byte row moves to the start of the row holding its last byte.
size_t LayOutStage(const ShaderStageDef& stage, uint8_t stageIndex,
                   std::vector<ShaderVariable>& out) {
    uint64_t offset = 0;
    for (const ShaderConstantDef& c : stage.constants) {
        uint32_t size = ShaderVariableSize(c.type);
        // A type of unknown size takes no room and gets no entry, so setting it by name does
        // nothing.
        if (size == 0) continue;
        uint64_t last = offset + size - 1;
        // With offset 12 and size 8, last is 19, so the variable moves to 16. A matrix spans
        // several rows by nature and stays put when it begins on a row edge, as each matrix in the
        // tables above does.
        if ((offset / 16) != (last / 16) && (offset % 16) != 0) offset = last & ~uint64_t(15);
        out.push_back({c.name, c.type, stageIndex, offset});
        offset += size;
    }
    // Rounds up to whole rows, so 84 bytes become 96. GlShader::StageSource divides this size by
    // 16 to get its array length.
    return static_cast<size_t>((offset + 15) & ~uint64_t(15));
}

const ShaderStageDef* FindShaderStage(uint8_t stage, const char* fileName) {
    if (fileName == nullptr) return nullptr;
    std::span<const ShaderStageDef> table = stage == ShaderStageVertex
                                                ? std::span<const ShaderStageDef>(s_vertexStages)
                                                : std::span<const ShaderStageDef>(s_pixelStages);
    for (const ShaderStageDef& s : table) {
        if (strcmp(s.fileName, fileName) == 0) return &s;
    }
    return nullptr;
}

} // namespace

uint32_t ShaderVariableSize(uint8_t type) {
    // The matrix entry is 48 rather than 36 because each of its three rows is padded to 16 bytes.
    // The matrix setters send 12 floats to match.
    static const uint32_t sizes[] = {4, 8, 12, 16, 48};
    return type < 5 ? sizes[type] : 0;
}

std::span<const ShaderProgramDef> ShaderProgramTable() {
    return s_programs;
}

Shader::Shader(const ShaderProgramDef& def)
    : m_name(def.name), m_vertexFile(def.vertexFile), m_pixelFile(def.pixelFile) {
    const char* files[2] = {def.vertexFile, def.pixelFile};
    // The loop index doubles as the stage number, so files must keep the vertex file at the index
    // equal to ShaderStageVertex.
    for (uint8_t stage = 0; stage < 2; ++stage) {
        const ShaderStageDef* s = FindShaderStage(stage, files[stage]);
        if (s == nullptr) continue;
        // LayOutStage appends to m_variables and returns the buffer size. A stage missing from the
        // tables keeps an empty shadow.
        m_shadow[stage].assign(LayOutStage(*s, stage, m_variables), 0);
    }
    // Both stages share one list sorted for the binary search. Offsets are already fixed, so
    // sorting does not disturb the layout. Lookups carry no stage, so a name has to be unique
    // across the two.
    std::sort(m_variables.begin(), m_variables.end(), VariableLess);
}

// The returned pointer refers into m_variables and is valid only while that list is unchanged.
const ShaderVariable* Shader::FindVariableInfo(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = std::lower_bound(
        m_variables.begin(), m_variables.end(), name,
        [](const ShaderVariable& v, const char* n) { return NameLess(v.name, n); });
    if (it == m_variables.end() || it->name != name) return nullptr;
    return &*it;
}

// Gives direct access to the shadow without a length, so the caller has to stay within the size of
// the constant's type.
uint8_t* Shader::FindVariable(const char* name) {
    const ShaderVariable* v = FindVariableInfo(name);
    if (v == nullptr) return nullptr;
    std::vector<uint8_t>& shadow = m_shadow[v->stage & 1];
    if (v->offset >= shadow.size()) return nullptr;
    return shadow.data() + v->offset;
}

// Unknown names are ignored without a report. This lets shared code such as SetBounds and
// TextObject::Draw set constants that a given program may lack.
void Shader::Write(const char* name, const void* data, size_t bytes) {
    const ShaderVariable* v = FindVariableInfo(name);
    if (v == nullptr) return;
    std::vector<uint8_t>& shadow = m_shadow[v->stage & 1];
    if (v->offset >= shadow.size()) return;
    // The setters do not check the constant's type: clamp to the end of the shadow.
    size_t room = shadow.size() - static_cast<size_t>(v->offset);
    // A write wider than the constant reaches the ones after it, so callers pick the setter that
    // fits the type. The clamp stops it at the end of the buffer.
    memcpy(shadow.data() + v->offset, data, std::min(bytes, room));
}

void Shader::SetFloats(const char* name, uint32_t count, const float* values) {
    if (values == nullptr) return;
    Write(name, values, size_t(count) * sizeof(float));
}

void Shader::SetTexture(Texture* texture, const Rect& source) {
    // The texture is left unchanged for programs without the matrix, so callers can test
    // GetTexture to see whether it was taken.
    if (FindVariableInfo("v_matrix_uvw_0") == nullptr) return;
    m_texture = texture;
    float tw = texture != nullptr ? float(texture->Width()) : 0.0f;
    float th = texture != nullptr ? float(texture->Height()) : 0.0f;
    // A texture of no size is drawn as nothing: keep the matrix finite.
    float ix = tw > 0.0f ? 1.0f / tw : 0.0f;
    float iy = th > 0.0f ? 1.0f / th : 0.0f;
    // Maps the unit square onto the source rectangle in texture coordinates. A source of {64, 0,
    // 32, 32} in a 128 x 64 texture gives a first row of {0.25, 0, 0.5, 0}, so u runs from 0.5 to
    // 0.75.
    const float m[12] = {source.width * ix, 0.0f, source.x * ix, 0.0f, 0.0f, source.height * iy,
                         source.y * iy,     0.0f, 0.0f,          0.0f, 1.0f, 0.0f};
    Write("v_matrix_uvw_0", m, sizeof(m));
}

void Shader::ClearTexture() {
    m_texture = nullptr;
}

Texture* Shader::GetTexture() const {
    return m_texture;
}

void Shader::SetVec4(const char* name, const float values[4]) {
    if (values == nullptr) return;
    Write(name, values, 16);
}

// Converts canvas units to window pixels relative to the view's corner, without flipping y as
// SetPoint does. With no renderer the values are stored unconverted.
void Shader::SetRect(const char* name, const Rect& rect) {
    const Renderer* r = g_renderer;
    float v[4] = {rect.x, rect.y, rect.width, rect.height};
    if (r != nullptr) {
        v[0] = (rect.x - r->viewRect.x) * r->scaleX;
        v[1] = (rect.y - r->viewRect.y) * r->scaleY;
        v[2] = rect.width * r->scaleX;
        v[3] = rect.height * r->scaleY;
    }
    Write(name, v, sizeof(v));
}

// A size has no position, so it is scaled but neither shifted nor flipped.
void Shader::SetSize(const char* name, Vec2 size) {
    const Renderer* r = g_renderer;
    float v[2] = {size.x, size.y};
    if (r != nullptr) {
        v[0] = size.x * r->scaleX;
        v[1] = size.y * r->scaleY;
    }
    Write(name, v, sizeof(v));
}

void Shader::SetPoint(const char* name, Vec2 point) {
    const Renderer* r = g_renderer;
    float v[2] = {point.x, point.y};
    if (r != nullptr) {
        v[0] = (point.x - r->viewRect.x) * r->scaleX;
        // Flips y so that it counts down from the view's top edge. For a view starting at y = -150
        // with height 1200 and scale 0.75, a point at y = 900 becomes (1200 - 1050) * 0.75 =
        // 112.5.
        v[1] = (r->viewRect.height - (point.y - r->viewRect.y)) * r->scaleY;
    }
    Write(name, v, sizeof(v));
}

void Shader::SetFloat(const char* name, float value) {
    Write(name, &value, sizeof(value));
}

void Shader::SetQuadMatrix(const Rect& rect) {
    const Renderer* r = g_renderer;
    // These zeros stay when there is no renderer or the window has an empty side; the quad then
    // collapses to a point and no division by zero occurs.
    float a = 0.0f, b = 0.0f, cx = 0.0f, cy = 0.0f;
    if (r != nullptr && r->windowWidth != 0 && r->windowHeight != 0) {
        float ww = float(r->windowWidth);
        float wh = float(r->windowHeight);
        // Maps a quad with corners at -1 and 1 onto the rectangle in clip space; a and b are half
        // extents, cx and cy the centre. A rectangle over the left half of the view gives a = 0.5
        // and cx = -0.5, so x runs from -1 to 0.
        a = rect.width * r->scaleX / ww;
        cx = 2.0f * (rect.x - r->viewRect.x) * r->scaleX / ww - 1.0f + a;
        b = rect.height * r->scaleY / wh;
        cy = 2.0f * (rect.y - r->viewRect.y) * r->scaleY / wh - 1.0f + b;
    }
    const float m[12] = {a, 0.0f, cx, 0.0f, 0.0f, b, cy, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    Write("v_matrix_xyw", m, sizeof(m));
}

void SetBounds(Shader* program, const Rect& outer, const Rect& inner) {
    if (program == nullptr) return;
    // SetPoint flips y, so the minimum corner is taken from the upper edge, y + height. Using y
    // here would swap the minimum and maximum after the flip.
    program->SetPoint("f_min_pt", {outer.x, outer.y + outer.height});
    program->SetPoint("f_max_pt", {outer.x + outer.width, outer.y});
    program->SetPoint("f_low_pt", {inner.x, inner.y + inner.height});
    program->SetPoint("f_high_pt", {inner.x + inner.width, inner.y});
}
