// Keyboards and mice through XInput 2 raw events, on a connection of our own. Each slave device
// is one raw-input device; raw events of the master devices name their slave as the source.
#include "Platform/PlatClock.h"
#include "Platform/PlatRawInputBackend.h"
#include "Platform/X11/PlatX11Background.h"
#include "Platform/X11/PlatX11FullScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace PlatRawInput
{
BIT InputNodeInfo(const std::string& node, std::string& phys, std::string& manufacturer);

namespace
{
// X key codes are evdev codes plus 8.
constexpr int EvdevOffset = 8;
// Repeats made in one pump at most, when the pump comes late.
constexpr U32 MaxRepeatsPerPump = 32;

// Errors of requests about windows or devices that have just gone are expected: while a trap
// is set they are swallowed.
int TrappedErrors = 0;
int OnTrappedError(Display*, XErrorEvent*)
{
    ++TrappedErrors;
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : display_(display) { previous_ = XSetErrorHandler(OnTrappedError); }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

struct Axis
{
    BIT absolute = false;
    double min = 0;
    double max = 0;
};

struct XiDevice
{
    int id;
    U32 handle;
    U32 type;
    Axis axes[2];
    double residual[2] = {0, 0}; // sub-unit relative motion not reported yet
    S32 position[2] = {0, 0};    // last absolute position, 0..65535
};

// A property of 32-bit items, or of 8-bit text.
BIT ReadProperty(Display* display, int device, const char* name, Atom type, int format, std::vector<long>* items,
                 std::string* text)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return false;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XIGetProperty(display, device, property, 0, 256, False, type, &actualType, &actualFormat, &count, &after,
                      &data) != Success)
        return false;
    const BIT found = data && actualType == type && actualFormat == format && count > 0;
    if (found && items) {
        // Xlib hands 32-bit items out as longs.
        const long* values = reinterpret_cast<const long*>(data);
        items->assign(values, values + count);
    }
    if (found && text) {
        const char* chars = reinterpret_cast<const char*>(data);
        text->assign(chars, std::find(chars, chars + count, '\0'));
    }
    if (data)
        XFree(data);
    return found;
}

// The virtual key of the US keyboard's main-block key that types `c` (with Shift or without);
// 0 for none.
U08 UsVirtualKeyOf(KeySym c)
{
    if (c >= XK_a && c <= XK_z)
        return U08('A' + (c - XK_a));
    if (c >= XK_0 && c <= XK_9)
        return U08('0' + (c - XK_0));
    constexpr struct
    {
        char plain, shifted;
        U08 virtualKey;
    } Oem[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE}, {'/', '?', 0xBF},
               {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    for (const auto& key : Oem)
        if (c == KeySym(U08(key.plain)) || c == KeySym(U08(key.shifted)))
            return key.virtualKey;
    return 0;
}

BIT IsLetterKey(U08 virtualKey) { return virtualKey >= 'A' && virtualKey <= 'Z'; }
BIT IsOemKey(U08 virtualKey)
{
    return (virtualKey >= 0xBA && virtualKey <= 0xC0) || (virtualKey >= 0xDB && virtualKey <= 0xDF) || virtualKey == 0xE2;
}
} // namespace

struct XInputSource::State
{
    Display* display = nullptr;
    int watch = -1; // the connection's slot in the background thread's watch
    int opcode = 0;
    Window root = 0;
    Window window = 0;
    std::vector<XiDevice> devices;

    // Where the keyboard goes, as of the event being read: from the focus and crossing events of
    // the window, which come in the server's order with the raw events. Keys reach the window when
    // the focus is on it or inside it, or when the focus is the pointer root or a window around it
    // and the pointer is inside it.
    // In full screen the graphics library's own window, over the whole screen, holds the keyboard
    // and the pointer: every key and button is the program's, wherever the focus and pointer are.
    BIT focusWithin = false;
    BIT focusFollowsPointer = false;
    BIT pointerInside = false;
    BIT heldByFullScreen = false;
    BIT Focused() const { return heldByFullScreen || focusWithin || (focusFollowsPointer && pointerInside); }
    // The focus as the input read so far last met it: keys held when it went are let go there.
    BIT wasFocused = false;

    U64 repeatDelay = 0;    // clock counts; 0 = no repeats
    U64 repeatInterval = 0;
    BIT repeating = false;
    U32 repeatHandle = 0;
    KeyInfo repeatKey{};
    U64 nextRepeat = 0;

    // What was delivered as down and not yet as up: its release is delivered whatever the focus
    // says, so no key or button stays held.
    struct HeldKey
    {
        U32 handle;
        int detail; // the X key code
        KeyInfo key;
    };
    std::vector<HeldKey> heldKeys;
    struct HeldButton
    {
        U32 handle;
        int detail;
    };
    std::vector<HeldButton> heldButtons;
    // The last raw motion, which the device event of the same motion follows.
    int rawMotionSource = -1;
    Time rawMotionTime = 0;
    // The pointer device that moved last: a warp's motion is told as its.
    U32 lastPointer = 0;
    // A raw pointer event came after the last device motion, whose root position is the cursor's.
    BIT cursorStale = false;

    // The keyboard layout in force: its map and group (as of the event being read), and the
    // virtual key it gives each X key code (0: the key's own). A letter or punctuation key the
    // layout puts a letter on has that letter's virtual key; a letter key that the layout gives
    // punctuation has the US keyboard's key of that character. Make codes stay physical.
    int xkbEvent = -1;
    XkbDescPtr layout = nullptr;
    int group = 0;
    std::array<U08, 256> layoutKeys{};

    BIT altDown[2] = {false, false}; // left, right
    // Num Lock as of the event being read: the server's state when we connected, toggled by
    // every press of the key since (the server's state when we read is that after all events).
    BIT numLock = false;

    S32 cursorX = 0;
    S32 cursorY = 0;

    ~State()
    {
        if (layout)
            XkbFreeKeyboard(layout, 0, True);
        PlatX11Unwatch(watch);
        if (display)
            XCloseDisplay(display);
    }

    XiDevice* Find(int id)
    {
        const auto found = std::find_if(devices.begin(), devices.end(), [&](const XiDevice& d) { return d.id == id; });
        return found == devices.end() ? nullptr : &*found;
    }

    // Adds a slave keyboard or pointer; announced when it arrives while we run.
    void Add(const XIDeviceInfo& info, DeviceTable& table, BIT announce)
    {
        if (!info.enabled || (info.use != XISlaveKeyboard && info.use != XISlavePointer) || Find(info.deviceid))
            return;
        XiDevice device{info.deviceid, 0, info.use == XISlaveKeyboard ? TypeKeyboard : TypeMouse, {}, {}, {}};
        for (int c = 0; c < info.num_classes; ++c) {
            if (info.classes[c]->type != XIValuatorClass)
                continue;
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(info.classes[c]);
            if (valuator->number < 2 && valuator->mode == XIModeAbsolute && valuator->max > valuator->min)
                device.axes[valuator->number] = {true, valuator->min, valuator->max};
        }
        std::vector<long> ids;
        U32 vendor = 0, product = 0;
        if (ReadProperty(display, info.deviceid, "Device Product ID", XA_INTEGER, 32, &ids, nullptr) && ids.size() >= 2) {
            vendor = U32(ids[0]);
            product = U32(ids[1]);
        }
        std::string node, phys, manufacturer;
        if (ReadProperty(display, info.deviceid, "Device Node", XA_STRING, 8, nullptr, &node))
            InputNodeInfo(node, phys, manufacturer);
        DeviceRecord record;
        record.type = device.type;
        record.name = SyntheticName(device.type, vendor, product, phys.empty() ? std::string(info.name) : phys);
        record.description = info.name;
        record.manufacturer = manufacturer;
        device.handle = table.Add(std::move(record), announce);
        devices.push_back(device);
    }

    void AddById(int id, DeviceTable& table, BIT announce)
    {
        int count = 0;
        XIDeviceInfo* info = nullptr;
        {
            ErrorTrap trap(display);
            info = XIQueryDevice(display, id, &count);
        }
        if (info && count > 0)
            Add(info[0], table, announce);
        if (info)
            XIFreeDeviceInfo(info);
    }

    void Remove(int id, DeviceTable& table)
    {
        if (XiDevice* device = Find(id)) {
            const U32 handle = device->handle;
            std::erase_if(heldKeys, [&](const HeldKey& k) { return k.handle == handle; });
            std::erase_if(heldButtons, [&](const HeldButton& b) { return b.handle == handle; });
            table.Remove(device->handle, true);
            std::erase_if(devices, [&](const XiDevice& d) { return d.id == id; });
        }
    }

    // The focus and pointer as they are now: where the tracking starts.
    void ReadFocus()
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        focusWithin = focus != None && focus != PointerRoot && Related(focus, window);
        focusFollowsPointer = focus == PointerRoot || (focus != None && !focusWithin && Related(window, focus));
        pointerInside = false;
        Window over = root;
        for (int depth = 0; depth < 64 && !pointerInside; ++depth) {
            Window rootReturn = 0, child = None;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            ErrorTrap trap(display);
            if (!XQueryPointer(display, over, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) || child == None)
                break;
            pointerInside = child == window;
            over = child;
        }
        wasFocused = Focused();
    }

    // A focus or crossing event of the window.
    void Track(const XEvent& event)
    {
        switch (event.type) {
        case FocusIn:
            switch (event.xfocus.detail) {
            case NotifyAncestor:
            case NotifyInferior:
            case NotifyNonlinear:
            case NotifyVirtual:
            case NotifyNonlinearVirtual: // the focus is now the window or inside it
                focusWithin = true;
                focusFollowsPointer = false;
                break;
            case NotifyPointer: // the focus is around the window, the pointer inside it
                focusFollowsPointer = true;
                pointerInside = true;
                break;
            default: break;
            }
            break;
        case FocusOut:
            switch (event.xfocus.detail) {
            case NotifyAncestor:
            case NotifyVirtual: // to a window around this one
                focusWithin = false;
                focusFollowsPointer = true;
                break;
            case NotifyNonlinear:
            case NotifyNonlinearVirtual: // elsewhere; a crossing event or a FocusIn tells more
                focusWithin = false;
                focusFollowsPointer = false;
                break;
            case NotifyPointer: focusFollowsPointer = false; break;
            default: break; // NotifyInferior: still inside
            }
            break;
        case EnterNotify:
        case LeaveNotify:
            // A crossing tells whether the focus is the pointer root, the window or one around it.
            pointerInside = event.type == EnterNotify || event.xcrossing.detail == NotifyInferior;
            focusFollowsPointer = event.xcrossing.focus;
            break;
        default: break;
        }
    }

    // Called before each input event is judged and at the end of a pump: when the keyboard has
    // gone since the last one, the keys still held are let go at that point of the input.
    BIT SettleFocus(RecordQueue& records)
    {
        const BIT now = Focused();
        if (wasFocused && !now && !heldKeys.empty())
            ReleaseHeldKeys(records);
        wasFocused = now;
        return now;
    }

    void ReadLayout()
    {
        if (layout)
            XkbFreeKeyboard(layout, 0, True);
        layout = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        MapLayout();
    }

    void MapLayout()
    {
        layoutKeys.fill(0);
        if (!layout)
            return;
        for (int code = std::max(int(layout->min_key_code), EvdevOffset); code <= layout->max_key_code && code < 256;
             ++code) {
            KeyInfo key{};
            const int groups = XkbKeyNumGroups(layout, code);
            if (groups <= 0 || !EvdevKey(U32(code - EvdevOffset), true, key) ||
                !(IsLetterKey(key.virtualKey) || IsOemKey(key.virtualKey)))
                continue;
            KeySym lower = NoSymbol, upper = NoSymbol;
            XConvertCase(XkbKeySymEntry(layout, code, 0, group % groups), &lower, &upper);
            const U08 typed = UsVirtualKeyOf(lower);
            if (IsLetterKey(typed) || (IsLetterKey(key.virtualKey) && typed && !(typed >= '0' && typed <= '9')))
                layoutKeys[std::size_t(code)] = typed;
        }
    }

    // An event of the keyboard extension, or the core protocol's map change.
    void LayoutEvent(const XEvent& event)
    {
        if (event.type == MappingNotify) {
            XMappingEvent mapping = event.xmapping;
            XRefreshKeyboardMapping(&mapping);
            if (mapping.request == MappingKeyboard)
                ReadLayout();
            return;
        }
        const XkbEvent& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbNewKeyboardNotify || xkb.any.xkb_type == XkbMapNotify) {
            ReadLayout();
        } else if (xkb.any.xkb_type == XkbStateNotify && (xkb.state.changed & XkbGroupStateMask) &&
                   xkb.state.group != group) {
            group = xkb.state.group;
            MapLayout();
        }
    }

    // `inner` is `outer` or lies inside it.
    BIT Related(Window inner, Window outer)
    {
        ErrorTrap trap(display);
        for (int depth = 0; inner && inner != root && depth < 64; ++depth) {
            if (inner == outer)
                return true;
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, inner, &rootReturn, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            inner = parent;
        }
        return false;
    }

    void ReadCursor()
    {
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) {
            cursorX = rx;
            cursorY = ry;
        }
    }

    BIT KeyHeld(U32 handle, int detail) const
    {
        return std::any_of(heldKeys.begin(), heldKeys.end(),
                           [&](const HeldKey& k) { return k.handle == handle && k.detail == detail; });
    }
    BIT ButtonHeld(U32 handle, int detail) const
    {
        return std::any_of(heldButtons.begin(), heldButtons.end(),
                           [&](const HeldButton& b) { return b.handle == handle && b.detail == detail; });
    }

    void Key(const XIRawEvent& event, BIT down, XiDevice& device, RecordQueue& records)
    {
        const U32 code = U32(event.detail) - EvdevOffset;
        KeyInfo key{};
        if (event.detail < EvdevOffset || !EvdevKey(code, numLock, key))
            return;
        if (event.detail < int(layoutKeys.size()) && layoutKeys[std::size_t(event.detail)])
            key.virtualKey = layoutKeys[std::size_t(event.detail)];
        // A key goes up as it went down, whatever the layout does in between.
        if (!down)
            for (const HeldKey& k : heldKeys)
                if (k.handle == device.handle && k.detail == event.detail)
                    key = k.key;
        if (key.virtualKey == 0x90 && down)
            numLock = !numLock;
        if (key.virtualKey == 0x12)
            altDown[(key.flags & KeyE0) ? 1 : 0] = down;
        std::erase_if(heldKeys, [&](const HeldKey& k) { return k.handle == device.handle && k.detail == event.detail; });
        if (down)
            heldKeys.push_back({device.handle, event.detail, key});
        PushKey(device.handle, key, down, records);
        if (down) {
            repeating = repeatDelay != 0;
            repeatHandle = device.handle;
            repeatKey = key;
            nextRepeat = PlatClock::Now() + repeatDelay;
        } else if (repeating && repeatHandle == device.handle && repeatKey.makeCode == key.makeCode &&
                   repeatKey.flags == key.flags) {
            repeating = false;
        }
    }

    void PushKey(U32 handle, const KeyInfo& key, BIT down, RecordQueue& records)
    {
        // Keys pressed while Alt is held, Alt itself and F10 are system keys.
        const BIT system = altDown[0] || altDown[1] || key.virtualKey == 0x79;
        const U32 message = down ? (system ? SysKeyDownMessage : KeyDownMessage) : (system ? SysKeyUpMessage : KeyUpMessage);
        records.Push(KeyRecordOf(handle, key.virtualKey, key.makeCode, U16(key.flags | (down ? 0 : KeyBreak)), message));
    }

    void Button(const XIRawEvent& event, BIT down, XiDevice& device, RecordQueue& records)
    {
        U16 flags = 0;
        std::int16_t data = 0;
        switch (event.detail) {
        case 1: flags = down ? MouseLeftDown : MouseLeftUp; break;
        case 3: flags = down ? MouseRightDown : MouseRightUp; break;
        case 2: flags = down ? MouseMiddleDown : MouseMiddleUp; break;
        case 8: flags = down ? MouseButton4Down : MouseButton4Up; break;
        case 9: flags = down ? MouseButton5Down : MouseButton5Up; break;
        case 4: // wheel forward, one notch per press
        case 5:
            if (!down)
                return;
            flags = MouseWheel;
            data = event.detail == 4 ? WheelNotch : std::int16_t(-WheelNotch);
            break;
        default: return;
        }
        if (flags != MouseWheel) {
            std::erase_if(heldButtons, [&](const HeldButton& b) { return b.handle == device.handle && b.detail == event.detail; });
            if (down)
                heldButtons.push_back({device.handle, event.detail});
        }
        lastPointer = device.handle;
        cursorStale = true;
        records.Push(MouseRecordOf(device.handle, flags, data, 0, 0, device.axes[0].absolute));
    }

    // Releases of the keys still held, when the focus has gone: the keys are then another
    // window's, and their own releases may come while ours is no longer told of them.
    void ReleaseHeldKeys(RecordQueue& records)
    {
        for (const HeldKey& k : heldKeys) {
            if (k.key.virtualKey == 0x12)
                altDown[(k.key.flags & KeyE0) ? 1 : 0] = false;
            PushKey(k.handle, k.key, false, records);
        }
        heldKeys.clear();
        repeating = false;
    }

    // The device event of a motion: its root position is the cursor's, for absolute and relative
    // pointers alike, and for a warp of the pointer, which has no raw event; such a motion is
    // told as a record of no distance, so that the cursor keys follow.
    void DeviceMotion(const XIDeviceEvent& event, BIT deliver, RecordQueue& records)
    {
        cursorX = S32(std::lround(event.root_x));
        cursorY = S32(std::lround(event.root_y));
        cursorStale = false;
        const BIT paired = event.sourceid == rawMotionSource && event.time == rawMotionTime;
        if (paired || !deliver)
            return;
        const XiDevice* source = Find(event.sourceid);
        const U32 handle = source && source->type == TypeMouse ? source->handle : lastPointer;
        if (handle)
            records.Push(MouseRecordOf(handle, 0, 0, 0, 0, false));
    }

    void Motion(const XIRawEvent& event, XiDevice& device, RecordQueue& records)
    {
        BIT moved = false;
        S32 delta[2] = {0, 0};
        const double* raw = event.raw_values;
        const int bits = std::min(event.valuators.mask_len * 8, 64);
        for (int i = 0; i < bits; ++i) {
            if (!XIMaskIsSet(event.valuators.mask, i))
                continue;
            const double value = *raw++;
            if (i > 1)
                continue;
            moved = true;
            const Axis& axis = device.axes[i];
            if (axis.absolute) {
                const double scaled = (value - axis.min) / (axis.max - axis.min) * 65535.0;
                device.position[i] = S32(std::clamp(scaled, 0.0, 65535.0));
            } else {
                const double total = device.residual[i] + value;
                const double whole = std::trunc(std::clamp(total, -1e9, 1e9));
                device.residual[i] = total - whole;
                delta[i] = S32(whole);
            }
        }
        if (!moved)
            return;
        lastPointer = device.handle;
        cursorStale = true;
        const BIT absolute = device.axes[0].absolute && device.axes[1].absolute;
        records.Push(absolute ? MouseRecordOf(device.handle, 0, 0, device.position[0], device.position[1], true)
                              : MouseRecordOf(device.handle, 0, 0, delta[0], delta[1], false));
    }

    void Hierarchy(const XIHierarchyEvent& event, DeviceTable& table)
    {
        for (int i = 0; i < event.num_info; ++i) {
            const XIHierarchyInfo& info = event.info[i];
            if (info.flags & (XISlaveRemoved | XIDeviceDisabled))
                Remove(info.deviceid, table);
            else if (info.flags & (XISlaveAdded | XIDeviceEnabled))
                AddById(info.deviceid, table, true);
        }
    }
};

XInputSource::XInputSource() = default;
XInputSource::~XInputSource() = default;

BIT XInputSource::IsOpen() const { return state_ != nullptr; }

BIT XInputSource::Open(U64 window, DeviceTable& devices)
{
    if (state_)
        return true;
    if (window == 0)
        return false;
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display)
        return false;
    int event = 0, error = 0;
    // From 2.1 on the server sends raw events while a grab is active too: without that, a press on
    // a window that selects button events (an implicit grab) hides its own release.
    int major = 2, minor = 2;
    if (!XQueryExtension(state->display, "XInputExtension", &state->opcode, &event, &error) ||
        XIQueryVersion(state->display, &major, &minor) != Success || major < 2)
        return false;
    state->root = DefaultRootWindow(state->display);
    state->window = Window(window);

    // Raw events of the master devices (each names its slave), and the device hierarchy.
    unsigned char raw[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(raw, XI_RawKeyPress);
    XISetMask(raw, XI_RawKeyRelease);
    XISetMask(raw, XI_RawButtonPress);
    XISetMask(raw, XI_RawButtonRelease);
    XISetMask(raw, XI_RawMotion);
    unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy, XI_HierarchyChanged);
    XISetMask(raw, XI_Motion);
    XIEventMask masks[2] = {{XIAllMasterDevices, int(sizeof raw), raw}, {XIAllDevices, int(sizeof hierarchy), hierarchy}};
    if (XISelectEvents(state->display, state->root, masks, 2) != Success)
        return false;
    // The motion device events carry the cursor's position, warps included. Over the window they
    // stop at its windows, which select pointer motion: ask them there too, with the buttons, so
    // that a press there grabs the pointer for this connection and the motion of a drag, beyond
    // the window too, keeps coming.
    {
        ErrorTrap trap(state->display);
        unsigned char motion[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(motion, XI_Motion);
        XISetMask(motion, XI_ButtonPress);
        XISetMask(motion, XI_ButtonRelease);
        XIEventMask motionMask{XIAllMasterDevices, int(sizeof motion), motion};
        std::vector<Window> windows{state->window};
        for (std::size_t i = 0; i < windows.size() && i < 16; ++i) {
            XISelectEvents(state->display, windows[i], &motionMask, 1);
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(state->display, windows[i], &rootReturn, &parent, &children, &count) && children) {
                windows.insert(windows.end(), children, children + count);
                XFree(children);
            }
        }
    }

    unsigned delay = 0, interval = 0;
    XKeyboardState keyboard{};
    XGetKeyboardControl(state->display, &keyboard);
    if (keyboard.global_auto_repeat != AutoRepeatModeOff &&
        XkbGetAutoRepeatRate(state->display, XkbUseCoreKbd, &delay, &interval) && interval > 0) {
        state->repeatDelay = U64(delay) * PlatClock::Frequency / 1000;
        state->repeatInterval = U64(interval) * PlatClock::Frequency / 1000;
    }
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(state->display, &xkbOpcode, &state->xkbEvent, &xkbError, &xkbMajor, &xkbMinor)) {
        XkbSelectEvents(state->display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
        XkbSelectEventDetails(state->display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XkbStateRec xkbState{};
        if (XkbGetState(state->display, XkbUseCoreKbd, &xkbState) == Success)
            state->group = xkbState.group;
        state->ReadLayout();
    } else {
        state->xkbEvent = -1;
    }
    const unsigned numLockMask = XkbKeysymToModifiers(state->display, XK_Num_Lock);
    XkbStateRec keyboardState{};
    state->numLock = numLockMask && XkbGetState(state->display, XkbUseCoreKbd, &keyboardState) == Success &&
                     (keyboardState.locked_mods & numLockMask);

    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(state->display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        state->Add(info[i], devices, false);
    if (info)
        XIFreeDeviceInfo(info);
    // The window's focus and crossing events, from before the state they start from is read.
    {
        ErrorTrap trap(state->display);
        XSelectInput(state->display, state->window, FocusChangeMask | EnterWindowMask | LeaveWindowMask);
    }
    state->ReadFocus();
    state->ReadCursor();
    XFlush(state->display);
    state->watch = PlatX11Watch(ConnectionNumber(state->display));
    state_ = std::move(state);
    return true;
}

void XInputSource::Close(DeviceTable& devices)
{
    if (!state_)
        return;
    for (const XiDevice& device : state_->devices)
        devices.Remove(device.handle, false);
    state_.reset();
}

void XInputSource::Pump(DeviceTable& devices, RecordQueue& records)
{
    if (!state_)
        return;
    State& s = *state_;
    // The socket is read only when the background thread saw input on it (every pump without it).
    if (PlatX11TakeWatchedInput(s.watch))
        (void)XPending(s.display);
    // The full screen came or went (a mode change on this thread): the focus and the pointer
    // are then where the window's own events no longer tell.
    if (const BIT held = PlatX11FullScreenHoldsInput(); held != s.heldByFullScreen) {
        const BIT was = s.wasFocused;
        s.heldByFullScreen = held;
        s.ReadFocus();
        s.wasFocused = was;
    }
    // Only this thread uses the connection: its queue's length is read without the display's lock.
    while (XQLength(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (event.type == FocusIn || event.type == FocusOut || event.type == EnterNotify || event.type == LeaveNotify) {
            if (event.xany.window == s.window)
                s.Track(event);
            continue;
        }
        if (event.type == MappingNotify || (s.xkbEvent >= 0 && event.type == s.xkbEvent)) {
            s.LayoutEvent(event);
            continue;
        }
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != s.opcode || !XGetEventData(s.display, &cookie))
            continue;
        if (cookie.evtype == XI_HierarchyChanged) {
            s.Hierarchy(*static_cast<const XIHierarchyEvent*>(cookie.data), devices);
        } else if (cookie.evtype == XI_Motion) {
            const BIT focused = s.SettleFocus(records);
            s.DeviceMotion(*static_cast<const XIDeviceEvent*>(cookie.data), !s.heldButtons.empty() || focused, records);
        } else if (cookie.evtype == XI_ButtonPress || cookie.evtype == XI_ButtonRelease) {
            // Only the grab: the buttons come as raw events.
        } else {
            const XIRawEvent& raw = *static_cast<const XIRawEvent*>(cookie.data);
            if (!s.Find(raw.sourceid))
                s.AddById(raw.sourceid, devices, true);
            if (cookie.evtype == XI_RawMotion)
                s.rawMotionSource = raw.sourceid, s.rawMotionTime = raw.time;
            // Input goes to the window with the focus; what it holds down is its own until let go,
            // and a pointer pressed on it stays its own until every button is up.
            if (XiDevice* device = s.Find(raw.sourceid)) {
                const BIT focused = s.SettleFocus(records);
                switch (cookie.evtype) {
                case XI_RawKeyPress:
                    if (focused)
                        s.Key(raw, true, *device, records);
                    break;
                case XI_RawKeyRelease:
                    if (s.KeyHeld(device->handle, raw.detail) || focused)
                        s.Key(raw, false, *device, records);
                    break;
                case XI_RawButtonPress:
                    if (focused)
                        s.Button(raw, true, *device, records);
                    break;
                case XI_RawButtonRelease:
                    if (s.ButtonHeld(device->handle, raw.detail) || focused)
                        s.Button(raw, false, *device, records);
                    break;
                case XI_RawMotion:
                    if (!s.heldButtons.empty() || focused)
                        s.Motion(raw, *device, records);
                    break;
                default: break;
                }
            }
        }
        XFreeEventData(s.display, &cookie);
    }

    // Keys held when the focus goes are let go; held keys repeat while it stays.
    if (!s.SettleFocus(records)) {
        if (!s.heldKeys.empty() || s.repeating)
            s.ReleaseHeldKeys(records);
    } else if (s.repeating && !devices.Find(s.repeatHandle)) {
        s.repeating = false;
    } else if (s.repeating) {
        const U64 now = PlatClock::Now();
        for (U32 n = 0; now >= s.nextRepeat && n < MaxRepeatsPerPump; ++n) {
            s.PushKey(s.repeatHandle, s.repeatKey, true, records);
            s.nextRepeat += s.repeatInterval;
        }
        if (now >= s.nextRepeat)
            s.nextRepeat = now + s.repeatInterval;
    }
    if (s.cursorStale) {
        s.ReadCursor();
        s.cursorStale = false;
    }
}

void XInputSource::Sync()
{
    if (state_)
        XSync(state_->display, False);
}

void XInputSource::CursorPos(S32& x, S32& y) const
{
    x = state_ ? state_->cursorX : 0;
    y = state_ ? state_->cursorY : 0;
}
} // namespace PlatRawInput
