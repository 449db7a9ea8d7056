// Helpers shared by the text document tests: documents made from text, a view
// that records the hints it receives, and a small parser with comments and
// braces so that re-parse and fold behaviour can be observed.
#pragma once

#include "kxtextedit/KXParsers.h"
#include "kxtextedit/KXTextDoc.h"

#include <memory>
#include <string>
#include <vector>

namespace kxtest {

struct DocDeleter {
    void operator()(kx::TKXTextDocument* d) const {
        if (d) {
            d->SetModified(false);
            vcl::Free(d);
        }
    }
};
using DocPtr = std::unique_ptr<kx::TKXTextDocument, DocDeleter>;

// A new document (one empty line); small blocks force the line store to split.
// The test owns it: it does not free itself when its last view goes.
inline DocPtr NewDoc(uint32_t blockBytes = 64 * 1024) {
    DocPtr d(vcl::NewObject<kx::TKXTextDocument>(nullptr, blockBytes));
    d->SetAutoDelete(false);
    return d;
}

// Loads bytes as a file would be loaded.
inline void Load(kx::TKXTextDocument& d, const std::string& bytes) {
    vcl::TMemoryStream m;
    m.Data() = bytes;
    dv::TArchive a(&m, dv::amLoad);
    d.Serialize(a);
}

inline DocPtr DocFrom(const std::string& bytes, uint32_t blockBytes = 64 * 1024) {
    DocPtr d = NewDoc(blockBytes);
    Load(*d, bytes);
    return d;
}

inline std::string Saved(kx::TKXTextDocument& d) {
    vcl::TMemoryStream m;
    dv::TArchive a(&m, dv::amStore);
    d.Serialize(a);
    return m.Data();
}

// The lines joined by LF.
inline std::string TextOf(kx::TKXTextDocument& d) {
    std::string s;
    for (int i = 0; i < d.Count(); ++i) {
        if (i) s += '\n';
        s += d.GetLine(i);
    }
    return s;
}

struct Hint {
    uint32_t Flags = 0;
    int StartLine = -1, LineCount = -1, FirstValidated = -1, LastValidated = -1;
    struct {
        vcl::TPoint StartPos, EndPos;
    } Insert, Delete; // the context's positions
    bool IsInsert = false, IsDelete = false;
};

// Records every hint; optionally moves tracked points through the contexts.
class RecordingView : public dv::TView {
public:
    std::vector<Hint> Hints;
    std::vector<vcl::TPoint> Points;
    void DoUpdateView(dv::TView*, dv::TUpdateContext* c, uint32_t flags) override {
        Hint h;
        h.Flags = flags;
        if (auto* t = dynamic_cast<kx::TKXTextUpdateContext*>(c)) {
            h.StartLine = t->StartLine;
            h.FirstValidated = t->FirstValidated;
            h.LastValidated = t->LastValidated;
            for (auto& p : Points) t->RecalcPoint(p);
        }
        if (auto* i = dynamic_cast<kx::TKXInsertContext*>(c)) {
            h.IsInsert = true;
            h.LineCount = i->LineCount;
            h.Insert.StartPos = i->StartPos;
            h.Insert.EndPos = i->EndPos;
        } else if (auto* d = dynamic_cast<kx::TKXDeleteContext*>(c)) {
            h.IsDelete = true;
            h.LineCount = d->LineCount;
            h.Delete.StartPos = d->StartPos;
            h.Delete.EndPos = d->EndPos;
        }
        Hints.push_back(h);
    }
};

// State 1 inside a block comment; format 1 for comment characters, 2 for
// braces, 0 otherwise; the level counts open braces; a line that opens more
// than it closes starts a fold.
class ToyParser final : public kx::TKXParser {
public:
    int Calls = 0;
    void ParseLine(kx::TKXLineRec* Prev, kx::TKXLineRec* Line) override {
        ++Calls;
        int state = Prev && Prev->EndState.State == 1 ? 1 : 0;
        int level = Prev ? Prev->Level : 0;
        int start = level;
        Line->Flags = 0;
        for (int i = 0; i < Line->Length; ++i) {
            char c = Line->Text[i];
            char n = i + 1 < Line->Length ? Line->Text[i + 1] : 0;
            if (state == 0 && c == '/' && n == '*') {
                state = 1;
                Line->Formats[i] = Line->Formats[i + 1] = 1;
                ++i;
            } else if (state == 1 && c == '*' && n == '/') {
                state = 0;
                Line->Formats[i] = Line->Formats[i + 1] = 1;
                ++i;
            } else if (state == 1) {
                Line->Formats[i] = 1;
            } else if (c == '{' || c == '}') {
                level += c == '{' ? 1 : -1;
                Line->Formats[i] = 2;
            } else {
                Line->Formats[i] = 0;
                if (c == '\t') Line->Flags |= kx::lfHasTab;
            }
        }
        if (level > start) Line->Flags |= kx::lfFoldStart;
        Line->EndState = kx::TKXStateRange{state, 0};
        Line->Level = level;
    }
};

} // namespace kxtest
