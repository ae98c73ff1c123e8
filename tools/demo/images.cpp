#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "screens/screens.h"
#include "tools/demo/demo.h"
#include "tools/demo/raster.h"

// One picture a line: `blob path width height [n=a..b] | op | op ...`. With n=a..b the line
// stands for one picture per n, "{n}" replaced by the number everywhere. Coordinates count from
// the top left of the picture as a viewer shows it; "cx" and "cy" stand for its centre.
// Ops:
//   fill C | gradient TOP BOTTOM | border T C | rect X Y W H C | frame X Y W H T C
//   disc X Y W H C | ring X Y W H T C | tri X0 Y0 X1 Y1 X2 Y2 C
//   text X Y SIZE C "string" [MAXWIDTH]        text centred on (X, Y)
//   cells COLS ROWS C                           numbered sprite cells, 0 at the bottom left
// Colours are RRGGBB or RRGGBBAA.

namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct Picture {
    int blob = 0;
    std::string path;
    int width = 0, height = 0;
    std::vector<std::vector<std::string>> ops;
};

bool Number(const std::string& word, const Picture& p, double& out) {
    if (word == "cx") {
        out = p.width / 2.0;
        return true;
    }
    if (word == "cy") {
        out = p.height / 2.0;
        return true;
    }
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && end != nullptr && *end == '\0';
}

void DrawCells(Canvas& canvas, TextPen& pen, int cols, int rows, Colour c) {
    int cw = canvas.width / cols, ch = canvas.height / rows;
    Colour line{c.r, c.g, c.b, 160};
    Colour dark{uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), 255};
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            int x = col * cw, y = row * ch;
            int index = (rows - 1 - row) * cols + col; // rows count from the bottom
            canvas.Frame(x, y, cw, ch, 2, line);
            // A small figure that leans with the cell index, so frames differ visibly.
            double lean = ((index % 4) - 1.5) * cw * 0.04;
            canvas.Ellipse(x + cw * 0.25 + lean, y + ch * 0.35, cw * 0.5, ch * 0.55, 0, dark);
            canvas.Ellipse(x + cw * 0.32 + lean * 1.5, y + ch * 0.08, cw * 0.36, ch * 0.3, 0, c);
            pen.DrawCentred(canvas, std::to_string(index), x + cw / 2.0, y + ch * 0.66,
                            std::max(8, std::min(cw, ch) / 3), {255, 255, 255, 255}, cw - 4);
        }
    }
}

// Argument kinds of each op: n number, c colour, s string; after '?' optional.
const char* Signature(const std::string& name) {
    if (name == "fill") return "c";
    if (name == "gradient") return "cc";
    if (name == "border") return "nc";
    if (name == "rect" || name == "disc") return "nnnnc";
    if (name == "frame" || name == "ring") return "nnnnnc";
    if (name == "tri") return "nnnnnnc";
    if (name == "text") return "nnncs?n";
    if (name == "cells") return "nnc";
    return nullptr;
}

bool Draw(const Picture& p, TextPen& pen, Canvas& canvas, std::string& error) {
    for (const std::vector<std::string>& op : p.ops) {
        const std::string& name = op[0];
        const char* sig = Signature(name);
        std::vector<double> n;
        std::vector<Colour> colours;
        std::string text;
        bool ok = sig != nullptr;
        size_t i = 1;
        bool optional = false;
        for (const char* k = sig; ok && k != nullptr && *k != '\0'; ++k) {
            if (*k == '?') {
                optional = true;
                continue;
            }
            if (i >= op.size()) {
                ok = optional;
                break;
            }
            const std::string& word = op[i++];
            double v = 0;
            Colour c{};
            if (*k == 'n' && Number(word, p, v))
                n.push_back(v);
            else if (*k == 'c' && ParseColour(word, c))
                colours.push_back(c);
            else if (*k == 's' && !word.empty())
                text = word;
            else
                ok = false;
        }
        if (ok && i != op.size()) ok = false;
        if (!ok) {
            error = "bad op '" + name + "'";
            return false;
        }
        if (name == "fill") {
            canvas.Fill(colours[0]);
        } else if (name == "gradient") {
            canvas.VerticalGradient(colours[0], colours[1]);
        } else if (name == "border") {
            canvas.Frame(0, 0, canvas.width, canvas.height, int(n[0]), colours[0]);
        } else if (name == "rect") {
            canvas.Rect(int(n[0]), int(n[1]), int(n[2]), int(n[3]), colours[0]);
        } else if (name == "frame") {
            canvas.Frame(int(n[0]), int(n[1]), int(n[2]), int(n[3]), int(n[4]), colours[0]);
        } else if (name == "disc") {
            canvas.Ellipse(n[0], n[1], n[2], n[3], 0, colours[0]);
        } else if (name == "ring") {
            canvas.Ellipse(n[0], n[1], n[2], n[3], n[4], colours[0]);
        } else if (name == "tri") {
            canvas.Triangle(n[0], n[1], n[2], n[3], n[4], n[5], colours[0]);
        } else if (name == "text") {
            pen.DrawCentred(canvas, text, n[0], n[1], int(n[2]), colours[0],
                            n.size() > 3 ? int(n[3]) : 0);
        } else if (name == "cells") {
            if (n[0] < 1 || n[1] < 1 || n[0] > canvas.width || n[1] > canvas.height) {
                error = "bad cell count";
                return false;
            }
            DrawCells(canvas, pen, int(n[0]), int(n[1]), colours[0]);
        }
    }
    return true;
}

// Parses one line into its pictures.
bool ParseLine(const std::string& line, std::vector<Picture>& out, std::string& error) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        parts.push_back(line.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> head = SplitWords(parts[0]);
    if (head.size() != 4 && head.size() != 5) {
        error = "expected blob path width height [n=a..b]";
        return false;
    }
    int first = 0, last = 0;
    bool numbered = head.size() == 5;
    if (numbered && std::sscanf(head[4].c_str(), "n=%d..%d", &first, &last) != 2) {
        error = "bad range " + head[4];
        return false;
    }
    for (int k = first; k <= last; ++k) {
        std::string number = std::to_string(k);
        auto sub = [&](const std::string& s) { return numbered ? Replace(s, "{n}", number) : s; };
        Picture p;
        p.blob = std::atoi(head[0].c_str());
        p.path = sub(head[1]);
        p.width = std::atoi(head[2].c_str());
        p.height = std::atoi(head[3].c_str());
        if ((p.blob != 1024 && p.blob != 1025) || p.width < 1 || p.height < 1 || p.width > 4096 ||
            p.height > 4096) {
            error = "bad blob or size";
            return false;
        }
        for (size_t i = 1; i < parts.size(); ++i) {
            std::vector<std::string> op = SplitWords(sub(parts[i]));
            if (!op.empty()) p.ops.push_back(op);
        }
        out.push_back(std::move(p));
    }
    return true;
}

// The museum's animation sheets, one line each, from the program's own item lists: as many
// numbered cells of 64 x 64 pixels side by side as the item has cells.
std::vector<std::string> SheetLines() {
    struct Kind {
        const std::vector<MuseumItem>& (*items)(int game);
        const char* colour;
    };
    const Kind kinds[] = {{MuseumPlayerItems, "f0c040"},
                          {MuseumMonsterItems, "d04040"},
                          {MuseumTownsfolkItems, "60c060"}};
    std::vector<std::string> lines;
    for (int game = 0; game < 2; ++game) {
        for (const Kind& kind : kinds) {
            for (const MuseumItem& item : kind.items(game)) {
                std::string path = "animations/" + item.textureId + ".png";
                std::replace(path.begin(), path.end(), '\\', '/');
                lines.push_back("1024 " + path + " " + std::to_string(item.cells * 64) +
                                " 64 | fill 00000000 | cells " + std::to_string(item.cells) +
                                " 1 " + kind.colour);
            }
        }
    }
    return lines;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

namespace {

// Draws the pictures of description lines; `source` names them in errors.
bool MakePictures(const std::vector<std::string>& lines, const std::string& source,
                  const std::string& faceFolder, const std::string& outRoot1024,
                  const std::string& outRoot1025, std::string& error) {
    std::vector<Picture> pictures;
    std::vector<std::string> origins; // "file:line: " of each picture
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::string where = source + ":" + std::to_string(n + 1) + ": ";
        if (!ParseLine(line, pictures, error)) {
            error = where + error;
            return false;
        }
        origins.resize(pictures.size(), where);
    }

    // The pictures are independent: draw them on a few threads, each with its own face.
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::string firstError;
    auto worker = [&]() {
        TextPen pen;
        std::string e;
        if (!pen.Open(faceFolder + "/DejaVuSans-Bold.ttf", e)) {
            std::lock_guard<std::mutex> lock(errorLock);
            if (firstError.empty()) firstError = e;
            return;
        }
        for (size_t i = next++; i < pictures.size(); i = next++) {
            const Picture& p = pictures[i];
            Canvas canvas(p.width, p.height);
            std::string path = (p.blob == 1024 ? outRoot1024 : outRoot1025) + "/" + p.path;
            bool ok = Draw(p, pen, canvas, e);
            if (ok) {
                ok = EndsWith(p.path, ".jpg")   ? WriteJpg(path, p.width, p.height, canvas.rgba, e)
                     : EndsWith(p.path, ".png") ? WritePng(path, p.width, p.height, canvas.rgba, e)
                                                : (e = "unknown picture type " + p.path, false);
            }
            if (!ok) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (firstError.empty()) firstError = origins[i] + e;
                return;
            }
        }
    };
    unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
    if (!firstError.empty()) {
        error = firstError;
        return false;
    }
    return true;
}

} // namespace

bool MakeDemoImages(const std::string& description, const std::string& faceFolder,
                    const std::string& outRoot1024, const std::string& outRoot1025,
                    std::string& error) {
    std::vector<std::string> lines;
    if (!ReadTextFile(description, lines, error)) return false;
    return MakePictures(lines, description, faceFolder, outRoot1024, outRoot1025, error);
}

bool MakeDemoSheets(const std::string& faceFolder, const std::string& outRoot1024,
                    std::string& error) {
    return MakePictures(SheetLines(), "animation sheet", faceFolder, outRoot1024, outRoot1024,
                        error);
}
