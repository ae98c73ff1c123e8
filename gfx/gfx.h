#pragma once

// Graphics and text: the abstract renderer with the canvas geometry, shader programs with named
// constants, textures and their registry, bitmap fonts and laid-out text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Texture;
class Shader;
class Renderer;

// ---- geometry ----

// A rectangle of the design canvas (origin bottom left, y up), or of window pixels.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The rectangle t of the way from a to b, each field in a straight line.
inline Rect LerpRect(const Rect& a, const Rect& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
            a.height + (b.height - a.height) * t};
}

// The rectangle moved in by dx on the left and right and dy at the bottom and top.
inline Rect InsetRect(const Rect& r, float dx, float dy) {
    return {r.x + dx, r.y + dy, r.width - 2.0f * dx, r.height - 2.0f * dy};
}

constexpr uint32_t kCanvasWidth = 1920;
constexpr uint32_t kCanvasHeight = 1080;

// ---- textures ----

enum TextureFlags : uint32_t {
    TextureMipmaps = 1,
    TextureCopied = 2,
    TextureFormatA8 = 4,
    TextureFormatR8G8 = 8,
    TextureFormatRGB = 16,
    TextureFormatRGBA = 32,
    TextureFormatMask = 60,
    TextureLinearMin = 64,
    TextureLinearMag = 128,
    TextureNoEffect = 256,
};

// Stored flag bits of a texture (compacted from TextureFlags).
enum TextureStateFlags : uint32_t {
    TextureStateMipmaps = 1,
    TextureStateCopied = 2,
    TextureStateLinearMin = 4,
    TextureStateLinearMag = 8,
};

// A GPU image with its sampler. Width and height are those of the last creation, 0 before.
class Texture {
public:
    explicit Texture(uint32_t textureFlags);
    /** Releases the image. */
    virtual ~Texture() = default;
    /** Uploads a picture of width x height pixels, rows of bytesPerPixel x width bytes. */
    virtual void Update(uint32_t width, uint32_t height, const void* pixels) = 0;

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Flags() const { return m_flags; }
    uint32_t BytesPerPixel() const { return m_bytesPerPixel; }
    // Both sides non-zero: something can be drawn from it.
    bool HasSize() const { return m_width != 0 && m_height != 0; }

protected:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_flags = 0;
    uint32_t m_bytesPerPixel = 0;
};

// A texture without a GPU image: keeps the size of its last update (null renderer, tests).
class NullTexture final : public Texture {
public:
    explicit NullTexture(uint32_t textureFlags) : Texture(textureFlags) {}
    void Update(uint32_t width, uint32_t height, const void* pixels) override;
    uint32_t updates = 0;
};

// Bytes per pixel of the format bits of TextureFlags: 1, 2, 3, 4, or 0 for none.
uint32_t TextureBytesPerPixel(uint32_t textureFlags);

// Creates an empty texture of g_renderer's kind (a NullTexture without a renderer).
std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags);

// Creates a texture from the image file named by pathFormat formatted with id (PNG or JPEG, stored
// bottom row first). A missing or undecodable file leaves a texture of no size.
std::unique_ptr<Texture> CreateTextureFromFile(uint32_t textureFlags, const char* pathFormat,
                                               const char* id);

// Decodes a PNG or JPEG of at most 8192 pixels a side from memory into 8-bit channels, flipped
// vertically; channels 0 keeps the file's own count (a PNG's transparent colour counts as alpha).
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> pixels;
};
[[nodiscard]] bool DecodeImage(const uint8_t* data, size_t size, uint32_t channels,
                               DecodedImage& out);

struct ImageDef {
    uint32_t flags;
    const char* pathFormat; // printf pattern with one %s, or null for an empty texture
    const char* id;
};

struct TextureEntry {
    std::string name;
    Texture* texture;
};

// Creates every texture of the list, appends it to the registry and sorts the registry by name.
int LoadTextures(std::span<const ImageDef> defs);
// The registered texture of exactly that name, or null.
Texture* FindTexture(const char* name);
const std::vector<TextureEntry>& TextureRegistry();
// Adds an existing texture (owned by the registry from then on) and sorts; for start-up and tests.
Texture* RegisterTexture(const char* name, std::unique_ptr<Texture> texture);
void ClearTextureRegistry();

// Byte-wise name order, shorter first on a common prefix.
bool NameLess(const std::string& a, const char* b);

// ---- data files ----

// Reads a whole data file by its archive name (backslash separators). Returns false when missing.
using DataReader = bool (*)(const std::string& name, std::vector<uint8_t>& bytes);
void SetDataReader(DataReader reader); // null restores the default (the data archive)
bool ReadDataFile(const std::string& name, std::vector<uint8_t>& bytes);
// A file name from a pattern with one %s (null counts as ""); %% is a percent sign and any
// other conversion stays as it is written.
std::string FormatPath(const char* pattern, const char* argument);

// ---- shader programs ----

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

// ---- renderer ----

// The one drawing interface. Fields are public: screens read the canvas rectangles.
class Renderer {
public:
    Renderer();
    /** Frees the program list (not the programs). */
    virtual ~Renderer();
    /** Fits the canvas into a window of w x h pixels; true when the size changed. */
    virtual bool Resize(uint32_t width, uint32_t height);
    /** Binds and clears the back buffer. */
    virtual void BeginFrame() = 0;
    /** Presents with vertical sync; returns the full-screen state. */
    virtual bool Present() = 0;
    /** Whether the picture fills the screen (here: the state last set). */
    virtual bool IsFullScreen() const { return m_fullScreen; }
    /** Switches between full screen and a window at once; false when that fails. */
    virtual bool SetFullScreen(bool fullScreen);
    /** Asked before a program becomes current; 0 allows it. */
    virtual int CheckShader(Shader* program) = 0;
    /** No current program. */
    virtual void ResetShader();
    /** Draws the unit quad with the current program. */
    virtual void Draw() = 0;
    /** Creates the program of one table row for this renderer. */
    virtual std::unique_ptr<Shader> CreateShader(const ShaderProgramDef& def);
    /** Creates an empty texture for this renderer (a NullTexture in the base). */
    virtual std::unique_ptr<Texture> CreateTexture(uint32_t textureFlags);

    // Makes the named program current (clip set to outerRect / picture band) and returns the
    // current program; an unknown name keeps the previous one.
    Shader* UseShader(const char* name);
    // Adds programs and keeps the list sorted by name.
    void AddPrograms(const std::vector<Shader*>& list);
    Rect PictureBand() const;
    // A window pixel (top-left origin) in canvas units (y up), the inverse of what Resize fits;
    // false without a drawable area.
    bool ClientToCanvas(int32_t x, int32_t y, Vec2& out) const;

    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    uint32_t canvasWidth = kCanvasWidth;
    uint32_t canvasHeight = kCanvasHeight;
    Rect canvasRect;
    Rect pictureRect;
    Rect safeRect;
    Rect outerRect;
    Rect viewRect;
    Rect windowRect;
    float marginX = 0.0f;
    float marginY = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    bool ok = false;
    Shader* currentProgram = nullptr;
    std::vector<Shader*> programs;

protected:
    bool m_fullScreen = false;
};

// Counts draws and keeps nothing on a GPU; for tests and headless runs.
class NullRenderer final : public Renderer {
public:
    NullRenderer();
    void BeginFrame() override { ++frames; }
    bool Present() override { return false; }
    int CheckShader(Shader*) override { return 0; }
    void Draw() override;
    uint32_t frames = 0;
    uint32_t draws = 0;
    uint32_t texturedDraws = 0;
};

extern Renderer* g_renderer;

// Start-up: creates one program per table row on the renderer, adds them sorted by name. The
// programs live until exit (or until DestroyShaderPrograms).
void CreateShaderPrograms(Renderer& renderer);
void DestroyShaderPrograms(Renderer& renderer);

// ---- fonts ----

struct Glyph {
    uint32_t codePoint;
    int16_t advance;
    int16_t xOffset;
    int16_t yOffset;
    uint16_t width;
    uint16_t height;
    uint16_t sourceX;
    uint16_t sourceY;
    uint16_t sourceWidth;
    uint16_t sourceHeight;
    uint8_t page;
};

struct KerningPair {
    uint64_t key; // first code point << 32 | second
    int16_t amount;
};

// Creates a page texture from ("fonts\\%s", page name).
using PageLoader = std::unique_ptr<Texture> (*)(const char* pathFormat, const char* name);

class Font final {
public:
    Font() = default;
    // Loads pathFormat formatted with name + ".fnt"; creates the pages with the loader when given.
    Font(PageLoader loader, const char* pathFormat, const char* name);

    // Parses a binary BMFont file; false (and an empty font) when it is unusable.
    [[nodiscard]] bool Parse(const uint8_t* data, size_t size);
    // Binary search by code point; the fallback glyph when absent.
    static const Glyph* FindGlyph(const Font* font, uint32_t codePoint);
    int16_t Kerning(uint32_t first, uint32_t second) const;
    Texture* Page(uint32_t index) const;

    std::string name;
    uint16_t lineHeight = 0;
    uint16_t base = 0;
    std::vector<std::string> pageNames;
    std::vector<std::unique_ptr<Texture>> pages;
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerning;
    const Glyph* fallback = nullptr;
};

// The page loader of start-up: a texture with flags 225 from the image file.
std::unique_ptr<Texture> CreateFontTexture(const char* pathFormat, const char* name);

struct FontEntry {
    const char* name;
    Font* font;
};

const std::vector<FontEntry>& FontRegistry();
Font* FindFont(const char* name);
// Takes ownership; keeps the registry sorted by name.
void RegisterFont(std::unique_ptr<Font> font);
void ClearFontRegistry();
// Start-up: "quovels", "tovik", "static" and "arial" from "fonts\\%s".
void LoadFonts(PageLoader loader = CreateFontTexture);

// The font named after the current game of the settings record, or null.
Font* GetDefaultFont();

struct GlyphQuad {
    float x, y, width, height; // font pixels from the line's bottom left, y up
    uint16_t sourceX, sourceY, sourceWidth, sourceHeight; // texels, y from the bottom row
    uint8_t page;
};

struct TextLine {
    std::vector<GlyphQuad> quads;
    uint32_t width = 0;
};

class TextObject final {
public:
    TextObject(const char* fontName, float size, uint8_t horizontalAlign, uint8_t verticalAlign);

    void SetFont(const char* name, bool markDirty = true);
    void SetText(const std::string& text);
    void Layout();
    // Width of the laid-out block in canvas units.
    float Measure(float fallbackSize);
    // Draws into the canvas rectangle with the current "glyph" program.
    void Draw(Shader* program, const Rect& rect);

    const Font* ActiveFont() const;

    Font* font = nullptr;
    float size = 0.0f;
    uint8_t horizontalAlign = 0;
    uint8_t verticalAlign = 0;
    uint32_t maxWidth = 0xFFFFFFFFu;
    uint8_t tinted = 0;
    float tintColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    float saturation = 1.0f;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float shadowOpacity = 0.0f;
    uint8_t dirty = 1;
    std::string text;
    std::vector<std::string> lines;
    std::vector<TextLine> laidOut;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t layouts = 0; // times Layout laid the text out anew

private:
    void LayoutLine(const Font* f, const std::string& line, float spaceAdvance, uint32_t maxPixels);
    const Font* m_laidOutFont = nullptr;
};
