// The main window's status bar: a row of panels, each with a caption, a
// width and an alignment. Panels with a stretch priority share the width the
// fixed panels leave over. A panel may carry its own text and background
// colour (clNone: the bar's), which the message panel uses for errors and
// hints. Panels keep their address while others are inserted or removed.
#pragma once

#include "platform/gui/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace dv {

enum TTBXPanelAlignment : uint8_t { paLeft, paCenter, paRight };

struct TTBXStatusPanel {
    std::string Caption;
    int Size = 50;
    TTBXPanelAlignment Alignment = paLeft;
    int StretchPriority = 0;
    bool Framed = true;
    vcl::TColor TextColor = vcl::clNone;
    vcl::TColor Color = vcl::clNone;
};

class TTBXStatusBar : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TTBXStatusBar, vcl::TCustomControl)
public:
    explicit TTBXStatusBar(vcl::TComponent* AOwner = nullptr);
    ~TTBXStatusBar() override;

    int PanelCount() const { return int(FPanels.size()); }
    TTBXStatusPanel* Panels(int Index) const { return FPanels.at(size_t(Index)).get(); }
    TTBXStatusPanel* Add() { return Insert(PanelCount()); }
    // Index is clamped to 0..PanelCount().
    TTBXStatusPanel* Insert(int Index);
    void Remove(TTBXStatusPanel* Panel);
    int IndexOf(const TTBXStatusPanel* Panel) const;
    void Move(TTBXStatusPanel* Panel, int NewIndex);
    // Repaints once at the outermost EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // The panel's place in the bar's client area.
    vcl::TRect PanelRect(int Index) const;
    // Width of a text in the bar's font.
    int TextWidth(std::string_view Text);
    void Changed();

    void Paint() override;

private:
    std::vector<std::unique_ptr<TTBXStatusPanel>> FPanels;
    int FUpdateCount = 0;
};

} // namespace dv
