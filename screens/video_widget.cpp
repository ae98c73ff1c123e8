#include "screens/video_widget.h"

#include <algorithm>
#include <cmath>

Video::Video()
    : Image(kVideoWidget, static_cast<Texture*>(nullptr)), m_subtitle(kNoWidget, kNoText),
      m_note(kNoWidget, kTextVideoNotFound), m_fileName(FormatString("%s.ogv", "interview")),
      m_subtitlePattern(FormatString("%s.%s.srt", "interview", "%s")) {
    TextObject* text = m_subtitle.GetTextObject();
    text->SetFont("arial");
    text->size = 56.0f;
    text->horizontalAlign = 1;
    text->verticalAlign = 2;
    m_subtitle.bandColor = Color{0.0f, 0.0f, 0.0f, 0.75f};
    m_note.GetTextObject()->size = 56.0f;
    m_sound.Replace(OpenVideo(m_fileName, m_subtitlePattern.c_str()));
}

Rect Video::Fit(const Rect& r, float aspect) {
    if (!(aspect > 0.0f) || !(r.height > 0.0f)) return Rect{r.x, r.y, 0.0f, 0.0f};
    if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        return Rect{r.x + (r.width - w) / 2.0f, r.y, w, r.height};
    }
    const float h = r.width / aspect;
    return Rect{r.x, r.y + (r.height - h) / 2.0f, r.width, h};
}

void Video::Update(float dt) {
    Image::Update(dt);
    m_note.Update(dt);
    m_sound.Update(dt);
}

void Video::Draw(const WidgetLayout& layout, bool) {
    VideoPlayer* player = Player();
    if (player == nullptr) return;
    if (!player->HasFile()) {
        m_note.Draw(layout, false);
        return;
    }
    const VideoFrame* head = player->CurrentPicture();
    if (head != nullptr && head->width != 0 && head->height != 0) {
        // One byte a pixel: luma in the first two thirds of the rows, chroma in the last third.
        Texture* texture = FindTexture("avplayer");
        if (texture != nullptr && head->pts > m_lastPts) {
            texture->Update(head->width, head->height * 3 / 2, head->pixels.get());
            m_lastPts = head->pts;
        }
        SetTexture(texture);
        const bool drawable = texture != nullptr && texture->HasSize();
        const float aspect =
            drawable ? float(texture->Width()) / (float(texture->Height()) * 2.0f / 3.0f)
                     : float(head->width) / float(head->height);
        const Rect picture = Fit(layout.rect, aspect);

        Shader* program =
            drawable && g_renderer != nullptr ? g_renderer->UseShader("avplayer") : nullptr;
        if (program != nullptr) {
            program->SetQuadMatrix(picture);
            SetBounds(program, layout.outerClip, layout.clip);
            program->SetFloat("f_opacity", layout.opacity);
            program->SetFloat("f_saturation", layout.saturation);
            program->SetFloat("f_lightness", layout.lightness);
            program->SetVec4("f_color", layout.color.r, layout.color.g, layout.color.b,
                             layout.color.a);
            program->SetTexture(
                texture, Rect{0.0f, 0.0f, float(texture->Width()), float(texture->Height())});
            g_renderer->Draw();
            program->ClearTexture();
            g_renderer->ResetShader();
        }

        // The subtitle of the picture shown, not of the clock.
        const float f = fullScreenFactor;
        WidgetLayout text = layout;
        text.rect = Rect{picture.x + 24.0f, picture.y + 32.0f + 80.0f * f, picture.width - 48.0f,
                         picture.height - 64.0f - 160.0f * f};
        TextObject* object = m_subtitle.GetTextObject();
        const float size = 56.0f + 24.0f * f;
        if (std::fabs(object->size - size) > kEpsilon) {
            object->size = size;
            object->dirty = 1;
        }
        const float width = text.rect.width;
        const uint32_t wrap = width > 0.0f ? uint32_t(std::min(width, 65536.0f)) : 0u;
        if (object->maxWidth != wrap) {
            object->maxWidth = wrap;
            object->dirty = 1;
        }
        // A new cue is laid out once, when it first shows.
        const std::string& cue =
            FindSubtitle(player->Tracks(), uint32_t(GetLanguage()), float(head->pts));
        if (cue != m_subtitle.String()) m_subtitle.SetString(cue);
        m_subtitle.Draw(text, false);
    }
    // Played to its end: back to the first picture, paused.
    if (player->FrameCount() == 0 && player->Ended() && player->Finished()) Rewind();
}

void Video::Rewind() {
    m_sound.Replace(nullptr);
    m_lastPts = -1.0;
    m_sound.Replace(OpenVideo(m_fileName, m_subtitlePattern.c_str()));
}

void Video::Stop() {
    m_sound.Replace(nullptr);
    m_lastPts = -1.0;
}
