#include <algorithm>
#include <cstring>

#include "gfx/gfx.h"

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

const ShaderConstantDef s_glyphVert[] = {
    {"v_uv_bounds", ShaderFloat4, 0},
    {"v_matrix_xyw", ShaderMatrix3x3, 16},
    {"v_matrix_uvw_0", ShaderMatrix3x3, 64},
    {"v_shadow_offset", ShaderFloat4, 112},
};
const ShaderConstantDef s_xyVert[] = {
    {"v_matrix_xyw", ShaderMatrix3x3, 0},
};
const ShaderConstantDef s_xyUvVert[] = {
    {"v_matrix_xyw", ShaderMatrix3x3, 0},
    {"v_matrix_uvw_0", ShaderMatrix3x3, 48},
};
const ShaderConstantDef s_imageFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_lightness", ShaderFloat, 8},
    {"f_min_pt", ShaderFloat2, 12},
    {"f_max_pt", ShaderFloat2, 20},
    {"f_low_pt", ShaderFloat2, 28},
    {"f_high_pt", ShaderFloat2, 36},
    {"f_color", ShaderFloat4, 44},
};
const ShaderConstantDef s_backgroundFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_min_pt", ShaderFloat2, 8},
    {"f_max_pt", ShaderFloat2, 16},
    {"f_low_pt", ShaderFloat2, 24},
    {"f_high_pt", ShaderFloat2, 32},
    {"f_center", ShaderFloat2, 40},
    {"f_invradius", ShaderFloat, 48},
    {"f_expansion", ShaderFloat, 52},
    {"f_rings_color", ShaderFloat4, 56},
    {"f_top_pt", ShaderFloat2, 72},
    {"f_left_pt", ShaderFloat2, 80},
    {"f_right_pt", ShaderFloat2, 88},
    {"f_left_color", ShaderFloat4, 96},
    {"f_right_color", ShaderFloat4, 112},
    {"f_stroke_width", ShaderFloat, 128},
    {"f_gradient_width", ShaderFloat, 132},
    {"f_merge_width", ShaderFloat, 136},
};
const ShaderConstantDef s_boundsFrag[] = {
    {"f_color", ShaderFloat4, 0},
    {"f_rect", ShaderFloat4, 16},
};
const ShaderConstantDef s_boxFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_min_pt", ShaderFloat2, 8},
    {"f_max_pt", ShaderFloat2, 16},
    {"f_low_pt", ShaderFloat2, 24},
    {"f_high_pt", ShaderFloat2, 32},
    {"f_outer_tl", ShaderFloat2, 40},
    {"f_outer_tr", ShaderFloat2, 48},
    {"f_outer_bl", ShaderFloat2, 56},
    {"f_outer_br", ShaderFloat2, 64},
    {"f_inner_tl", ShaderFloat2, 72},
    {"f_inner_tr", ShaderFloat2, 80},
    {"f_inner_bl", ShaderFloat2, 88},
    {"f_inner_br", ShaderFloat2, 96},
    {"f_outer_dx", ShaderFloat2, 104},
    {"f_outer_dy", ShaderFloat2, 112},
    {"f_inner_dx", ShaderFloat2, 120},
    {"f_inner_dy", ShaderFloat2, 128},
    {"f_box_color", ShaderFloat4, 136},
};
const ShaderConstantDef s_bracketsFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_min_pt", ShaderFloat2, 4},
    {"f_max_pt", ShaderFloat2, 12},
    {"f_low_pt", ShaderFloat2, 20},
    {"f_high_pt", ShaderFloat2, 28},
    {"f_color", ShaderFloat4, 36},
    {"f_rect", ShaderFloat4, 52},
    {"f_thickness", ShaderFloat, 68},
    {"f_side", ShaderFloat, 72},
};
const ShaderConstantDef s_chipFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_min_pt", ShaderFloat2, 8},
    {"f_max_pt", ShaderFloat2, 16},
    {"f_low_pt", ShaderFloat2, 24},
    {"f_high_pt", ShaderFloat2, 32},
    {"u_center", ShaderFloat2, 40},
    {"f_inv_radius", ShaderFloat, 48},
    {"u_color0", ShaderFloat4, 52},
    {"u_color1", ShaderFloat4, 68},
    {"u_color2", ShaderFloat4, 84},
    {"u_color3", ShaderFloat4, 100},
    {"f_color", ShaderFloat4, 116},
};
const ShaderConstantDef s_fillFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_min_pt", ShaderFloat2, 8},
    {"f_max_pt", ShaderFloat2, 16},
    {"f_low_pt", ShaderFloat2, 24},
    {"f_high_pt", ShaderFloat2, 32},
    {"f_color0", ShaderFloat4, 40},
    {"f_color1", ShaderFloat4, 56},
    {"f_x0", ShaderFloat2, 72},
    {"f_inv_w", ShaderFloat2, 80},
};
const ShaderConstantDef s_glyphFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_saturation", ShaderFloat, 4},
    {"f_min_pt", ShaderFloat2, 8},
    {"f_max_pt", ShaderFloat2, 16},
    {"f_low_pt", ShaderFloat2, 24},
    {"f_high_pt", ShaderFloat2, 32},
    {"f_shadow_offset", ShaderFloat2, 40},
    {"f_shadow_opacity", ShaderFloat, 48},
    {"f_tint_mask", ShaderFloat4, 52},
    {"f_tint_color", ShaderFloat4, 68},
};
const ShaderConstantDef s_rectangleFrag[] = {
    {"f_opacity", ShaderFloat, 0},
    {"f_min_pt", ShaderFloat2, 4},
    {"f_max_pt", ShaderFloat2, 12},
    {"f_low_pt", ShaderFloat2, 20},
    {"f_high_pt", ShaderFloat2, 28},
    {"f_color", ShaderFloat4, 36},
    {"f_rect", ShaderFloat4, 52},
    {"f_thickness", ShaderFloat, 68},
};

const ShaderStageDef s_vertexStages[] = {
    {"glyph.vert", "glyph_v", s_glyphVert},
    {"xy.vert",    "xy_v",    s_xyVert},
    {"xy_uv.vert", "xy_uv_v", s_xyUvVert},
};
const ShaderStageDef s_pixelStages[] = {
    {"avplayer.frag",   "avplayer_f",   s_imageFrag},
    {"background.frag", "background_f", s_backgroundFrag},
    {"bounds.frag",     "bounds_f",     s_boundsFrag},
    {"box.frag",        "box_f",        s_boxFrag},
    {"brackets.frag",   "brackets_f",   s_bracketsFrag},
    {"chip.frag",       "chip_f",       s_chipFrag},
    {"fill.frag",       "fill_f",       s_fillFrag},
    {"glyph.frag",      "glyph_f",      s_glyphFrag},
    {"image.frag",      "image_f",      s_imageFrag},
    {"rectangle.frag",  "rectangle_f",  s_rectangleFrag},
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
        if (size == 0) continue;
        uint64_t last = offset + size - 1;
        if ((offset / 16) != (last / 16) && (offset % 16) != 0) offset = last & ~uint64_t(15);
        out.push_back({c.name, c.type, stageIndex, offset});
        offset += size;
    }
    return static_cast<size_t>((offset + 15) & ~uint64_t(15));
}

} // namespace

uint32_t ShaderVariableSize(uint8_t type) {
    static const uint32_t sizes[] = {4, 8, 12, 16, 48};
    return type < 5 ? sizes[type] : 0;
}

std::span<const ShaderProgramDef> ShaderProgramTable() {
    return s_programs;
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

Shader::Shader(const ShaderProgramDef& def)
    : m_name(def.name), m_vertexFile(def.vertexFile), m_pixelFile(def.pixelFile) {
    const char* files[2] = {def.vertexFile, def.pixelFile};
    for (uint8_t stage = 0; stage < 2; ++stage) {
        const ShaderStageDef* s = FindShaderStage(stage, files[stage]);
        if (s == nullptr) continue;
        m_shadow[stage].assign(LayOutStage(*s, stage, m_variables), 0);
    }
    std::sort(m_variables.begin(), m_variables.end(), VariableLess);
}

const ShaderVariable* Shader::FindVariableInfo(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = std::lower_bound(
        m_variables.begin(), m_variables.end(), name,
        [](const ShaderVariable& v, const char* n) { return NameLess(v.name, n); });
    if (it == m_variables.end() || it->name != name) return nullptr;
    return &*it;
}

uint8_t* Shader::FindVariable(const char* name) {
    const ShaderVariable* v = FindVariableInfo(name);
    if (v == nullptr) return nullptr;
    std::vector<uint8_t>& shadow = m_shadow[v->stage & 1];
    if (v->offset >= shadow.size()) return nullptr;
    return shadow.data() + v->offset;
}

void Shader::Write(const char* name, const void* data, size_t bytes) {
    const ShaderVariable* v = FindVariableInfo(name);
    if (v == nullptr) return;
    std::vector<uint8_t>& shadow = m_shadow[v->stage & 1];
    if (v->offset >= shadow.size()) return;
    // The setters do not check the constant's type: clamp to the end of the shadow.
    size_t room = shadow.size() - static_cast<size_t>(v->offset);
    memcpy(shadow.data() + v->offset, data, std::min(bytes, room));
}

void Shader::SetFloats(const char* name, uint32_t count, const float* values) {
    if (values == nullptr) return;
    Write(name, values, size_t(count) * sizeof(float));
}

void Shader::SetTexture(Texture* texture, const Rect& source) {
    if (FindVariableInfo("v_matrix_uvw_0") == nullptr) return;
    m_texture = texture;
    float tw = texture != nullptr ? float(texture->Width()) : 0.0f;
    float th = texture != nullptr ? float(texture->Height()) : 0.0f;
    // A texture of no size is drawn as nothing: keep the matrix finite.
    float ix = tw > 0.0f ? 1.0f / tw : 0.0f;
    float iy = th > 0.0f ? 1.0f / th : 0.0f;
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
        v[1] = (r->viewRect.height - (point.y - r->viewRect.y)) * r->scaleY;
    }
    Write(name, v, sizeof(v));
}

void Shader::SetFloat(const char* name, float value) {
    Write(name, &value, sizeof(value));
}

void Shader::SetQuadMatrix(const Rect& rect) {
    const Renderer* r = g_renderer;
    float a = 0.0f, b = 0.0f, cx = 0.0f, cy = 0.0f;
    if (r != nullptr && r->windowWidth != 0 && r->windowHeight != 0) {
        float ww = float(r->windowWidth);
        float wh = float(r->windowHeight);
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
    program->SetPoint("f_min_pt", {outer.x, outer.y + outer.height});
    program->SetPoint("f_max_pt", {outer.x + outer.width, outer.y});
    program->SetPoint("f_low_pt", {inner.x, inner.y + inner.height});
    program->SetPoint("f_high_pt", {inner.x + inner.width, inner.y});
}
