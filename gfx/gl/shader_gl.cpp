/*
 * Builds a linked OpenGL program from a shader definition. The base class lays out the constants
 * first; StageSource then writes GLSL for each stage from that layout, CompileStage compiles it
 * and the constructor links the two results. A failed compile or link is logged and leaves
 * m_program unassigned, so the uniform lookups are skipped.
 */
#include <cstdio>
#include <string>

#include "gfx/gl/gl.h"
#include "gfx/gl/gl_api.h"
#include "platform/platform.h"

namespace {

GLuint CompileStage(GLenum kind, const std::string& source, const std::string& name) {
    GLuint s = glCreateShader(kind);
    if (s == 0) return 0;
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // Zero-filled, so the log prints as an empty string if the driver writes nothing.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        DebugLog("Shader '%s' does not compile: %s", name.c_str(), log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GlShader::GlShader(const ShaderProgramDef& def) : Shader(def) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, StageSource(ShaderStageVertex), m_vertexFile);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, StageSource(ShaderStagePixel), m_pixelFile);
    if (vs != 0 && fs != 0) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok == GL_TRUE) {
            m_program = program;
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof(log) - 1, nullptr, log);
            DebugLog("Program '%s' does not link: %s", m_name.c_str(), log);
            glDeleteProgram(program);
        }
    }
    // Deleting an attached shader just marks it; GL frees it together with the program. A stage
    // that compiled is also released here when the other one failed.
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    if (m_program != 0) {
        m_vertexLocation = glGetUniformLocation(m_program, "vs");
        m_pixelLocation = glGetUniformLocation(m_program, "fs");
        m_samplerLocation = glGetUniformLocation(m_program, "u_texture");
        // The location is -1 when the linked program has no active u_texture. glUniform1i acts on
        // the bound program, so it has to be bound around the call.
        if (m_samplerLocation >= 0) {
            glUseProgram(m_program);
            glUniform1i(m_samplerLocation, 0);
            glUseProgram(0);
        }
    }
}

GlShader::~GlShader() {
    if (m_program != 0) glDeleteProgram(m_program);
}

std::string GlShader::StageSource(uint8_t stage) const {
    const char* array = stage == ShaderStageVertex ? "vs" : "fs";
    const char* body =
        FindStageBody(stage == ShaderStageVertex ? m_vertexFile.c_str() : m_pixelFile.c_str());
    std::string src = "#version 330 core\n";
    // One vec4 per 16 bytes: xy.vert has a 48-byte shadow and gets vs[3]. GLSL has no zero-length
    // arrays, hence the minimum of 1.
    size_t rows = Shadow(stage).size() / 16;
    src +=
        "uniform vec4 " + std::string(array) + "[" + std::to_string(rows > 0 ? rows : 1) + "];\n";
    // Each constant is named at its packed row and components, as the shadow lays it out.
    static const char* const comps[4][4] = {
        {"x", "xy", "xyz", "xyzw"}, {"y", "yz", "yzw", ""}, {"z", "zw", "", ""}, {"w", "", "", ""}};
    for (const ShaderVariable& v : m_variables) {
        if (v.stage != stage) continue;
        uint64_t row = v.offset / 16;
        // For f_min_pt at offset 8 with 8 bytes, row is 0, first is 2 and count is 2, which gives
        // "#define f_min_pt fs[0].zw".
        uint32_t first = uint32_t(v.offset % 16) / 4;
        char line[160];
        if (v.type == ShaderMatrix3x3) {
            // A matrix covers three array elements, which one macro cannot name, so each row gets
            // its own: name_0, name_1 and name_2.
            for (int r = 0; r < 3; ++r) {
                snprintf(line, sizeof(line), "#define %s_%d %s[%llu]\n", v.name.c_str(), r, array,
                         static_cast<unsigned long long>(row + r));
                src += line;
            }
            continue;
        }
        uint32_t count = ShaderVariableSize(v.type) / 4;
        // Keeps the index inside comps and away from its empty entries, which are the combinations
        // that would run past w.
        if (count == 0 || first + count > 4) continue;
        snprintf(line, sizeof(line), "#define %s %s[%llu].%s\n", v.name.c_str(), array,
                 static_cast<unsigned long long>(row), comps[first][count - 1]);
        src += line;
    }
    if (stage == ShaderStagePixel) src += PixelStageCommon();
    if (body != nullptr) src += body;
    return src;
}
