#pragma once
// The video configuration dialog: the window "config_video" of the Config menu, where the user
// picks the frame-skip level, the full-screen mode among the display's modes, the stretch mode
// and the GUI overlay. Static members only, never instantiated; main thread only.

#include "Main/Engine/CVideo.h"
#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Sx/Sx.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <string>
#include <vector>

class UList;

class HConfigVideo
{
public:
    HConfigVideo() = delete;

    // Binds the seven tags, then makes the five list models; a missing tag shows one box and
    // leaves the dialog without models, so that it never opens.
    static void Setup();
    // Polled every tick: fills and opens the window when asked while it is closed. Always false.
    static BIT Show(U32 requestId, BIT openNow);
    // One pass of the window's buttons, on every logic tick.
    static void OnEvent();
    // Releases the bindings of the five lists; the window and the models stay.
    static void Shutdown();

    static DialogOpenFlag IsOpen;
    static std::string WindowName;
    static Sx<IQtmlTag> DskipListTag, FskthTextTag, DcpusListTag, NcpumTextTag, DfsmdListTag, DvstrListTag,
        DcovrListTag;
    static Sx<UList> DskipItems, DcpusItems, DfsmdItems, DvstrItems, DcovrItems;
    // The modes the full-screen list offers, in its order.
    static std::vector<VideoMode> FullscreenModes;

private:
    static BIT Started_();
    static void FillLists_();
    static void Apply_();
};
