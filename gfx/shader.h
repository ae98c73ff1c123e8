#pragma once

// Shader programs: the table of programs and their constants, set by name into CPU shadows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/geometry.h"

class Texture;

enum ShaderVariableType : uint8_t {
    ShaderFloat = 0,
    ShaderFloat2 = 1,
    ShaderFloat3 = 2,
    ShaderFloat4 = 3,
    ShaderMatrix3x3 = 4, // three 16-byte rows, first three floats of each used
};
uint32_t ShaderVariableSize(uint8_t type);

struct ShaderProgramDef {
    const char* name;
    const char* vertexFile;
    const char* pixelFile;
};

enum ShaderStage : uint8_t {
    ShaderStageVertex = 0,
    ShaderStagePixel = 1,
};

struct ShaderVariable {
    std::string name;
    uint8_t type;
    uint8_t stage;
    uint64_t offset;
};

std::span<const ShaderProgramDef> ShaderProgramTable();

// A named program: constants set by name into CPU shadows (vertex, pixel) that the renderer uploads
// whole at each draw. Setters convert canvas units to window pixels through g_renderer.
class Shader {
public:
    explicit Shader(const ShaderProgramDef& def);
    /** Releases the program's GPU objects. */
    virtual ~Shader() = default;
    /** Pointer into the variable's stage shadow at its offset, or null. */
    virtual uint8_t* FindVariable(const char* name);
    /** Copies count floats. */
    virtual void SetFloats(const char* name, uint32_t count, const float* values);
    /** Holds the texture for the next draw, addressing the source rectangle (texels). */
    virtual void SetTexture(Texture* texture, const Rect& source);
    /** Forgets the texture. */
    virtual void ClearTexture();
    /** The held texture or null. */
    virtual Texture* GetTexture() const;
    /** Copies four floats (colours). */
    virtual void SetVec4(const char* name, const float values[4]);
    /** Canvas rectangle to pixels, no vertical flip. */
    virtual void SetRect(const char* name, const Rect& rect);
    /** Canvas size to pixels. */
    virtual void SetSize(const char* name, Vec2 size);
    /** Canvas point to pixels, top-left origin. */
    virtual void SetPoint(const char* name, Vec2 point);
    /** One float. */
    virtual void SetFloat(const char* name, float value);
    /** Writes v_matrix_xyw so the unit quad covers the canvas rectangle. */
    virtual void SetQuadMatrix(const Rect& rect);

    void SetVec4(const char* name, float x, float y, float z, float w) {
        const float v[4] = {x, y, z, w};
        SetVec4(name, v);
    }
    const std::string& Name() const { return m_name; }
    const std::vector<ShaderVariable>& Variables() const { return m_variables; }
    const ShaderVariable* FindVariableInfo(const char* name) const;
    const std::vector<uint8_t>& Shadow(uint8_t stage) const { return m_shadow[stage & 1]; }

protected:
    // Writes up to `bytes` bytes at the variable, never past the end of its shadow.
    void Write(const char* name, const void* data, size_t bytes);

    std::vector<ShaderVariable> m_variables;
    Texture* m_texture = nullptr;
    std::string m_name;
    std::string m_vertexFile;
    std::string m_pixelFile;
    std::vector<uint8_t> m_shadow[2];
};

// Sets the soft clip of a program: full opacity inside `inner`, zero at the edge of `outer`.
void SetBounds(Shader* program, const Rect& outer, const Rect& inner);
