/*
 * Gives each capture slot a table of plain functions that lead back to the slot's own
 * CPluginOutputCapture. These functions receive no context argument, so the slot number is
 * compiled into them as the template argument of Entries. A call runs from the record through
 * Entries and a dispatcher to GetCaptureSlot, and from there to the object. SetUpCaptureSlots has
 * to come before BuildOutputModule, which otherwise returns null; after ReleaseCaptureSlots the
 * lookup finds no object.
 */
#include "_InstanceClasses/AudioHandlers/VeskAudio/qap_dispatch.h"

#include <array>
#include <memory>
#include <utility>

namespace
{
constexpr int OutputModuleVersion = 0x10;
constexpr std::intptr_t OutputModuleId = 77777;

// The tables. The records are static storage, so their addresses stay put whatever happens.
BIT slotsPresent = false;
std::array<Out_Module, CaptureSlotCount> records{};
// Owns the capture objects; index i here belongs to the record at index i.
std::array<std::unique_ptr<CPluginOutputCapture>, CaptureSlotCount> captures;

// The dispatchers: the capture object of the slot, or the neutral result without one.
template <class Result, class Call>
Result Dispatch(U32 slot, Result none, Call&& call)
{
    // The object is looked up on every call and never kept, so an entry point called after the
    // release returns `none`.
    CPluginOutputCapture* capture = GetCaptureSlot(slot);
    return capture ? call(*capture) : none;
}

template <class Call>
void DispatchVoid(U32 slot, Call&& call)
{
    if (CPluginOutputCapture* capture = GetCaptureSlot(slot))
        call(*capture);
}

// One entry point per operation, instantiated for each slot.
template <U32 Slot>
struct Entries
{
    static void Config(QapWindow w) { DispatchVoid(Slot, [&](CPluginOutputCapture& c) { c.Config(w); }); }
    static void About(QapWindow w) { DispatchVoid(Slot, [&](CPluginOutputCapture& c) { c.About(w); }); }
    static void Init() { DispatchVoid(Slot, [](CPluginOutputCapture& c) { c.Init(); }); }
    static void Quit() { DispatchVoid(Slot, [](CPluginOutputCapture& c) { c.Quit(); }); }
    static int Open(int rate, int channels, int bits, int bufferMs, int preBufferMs)
    {
        return Dispatch(Slot, 0, [&](CPluginOutputCapture& c) { return c.Open(rate, channels, bits, bufferMs, preBufferMs); });
    }
    static void Close() { DispatchVoid(Slot, [](CPluginOutputCapture& c) { c.Close(); }); }
    static int Write(char* pcm, int length)
    {
        // Without a capture object the answer is 1, the same as for a block that does not fit, so
        // the plug-in is not told its data was taken. The bytes go on as unsigned, which lets
        // Write assemble samples without sign extension of single bytes.
        return Dispatch(Slot, 1, [&](CPluginOutputCapture& c) { return c.Write(reinterpret_cast<const U08*>(pcm), length); });
    }
    // The neutral 0 agrees with Write's refusal: no object, no room.
    static int CanWrite() { return Dispatch(Slot, 0, [](CPluginOutputCapture& c) { return c.CanWrite(); }); }
    static int IsPlaying() { return Dispatch(Slot, 0, [](CPluginOutputCapture& c) { return c.IsPlaying(); }); }
    static int Pause(int pause) { return Dispatch(Slot, 0, [&](CPluginOutputCapture& c) { return c.Pause(pause); }); }
    static void SetVolume(int v) { DispatchVoid(Slot, [&](CPluginOutputCapture& c) { c.SetVolume(v); }); }
    static void SetPan(int p) { DispatchVoid(Slot, [&](CPluginOutputCapture& c) { c.SetPan(p); }); }
    static void Flush(int t) { DispatchVoid(Slot, [&](CPluginOutputCapture& c) { c.Flush(t); }); }
    static int GetOutputTime() { return Dispatch(Slot, 0, [](CPluginOutputCapture& c) { return c.GetOutputTime(); }); }
    static int GetWrittenTime() { return Dispatch(Slot, 0, [](CPluginOutputCapture& c) { return c.GetWrittenTime(); }); }

    // The record's operations for this slot, in the record's order.
    static void Fill(Out_Module& m)
    {
        // Only the operations are set here; BuildOutputModule fills in the version, description
        // and id.
        m.Config = &Config;
        m.About = &About;
        m.Init = &Init;
        m.Quit = &Quit;
        m.Open = &Open;
        m.Close = &Close;
        m.Write = &Write;
        m.CanWrite = &CanWrite;
        m.IsPlaying = &IsPlaying;
        m.Pause = &Pause;
        m.SetVolume = &SetVolume;
        m.SetPan = &SetPan;
        m.Flush = &Flush;
        m.GetOutputTime = &GetOutputTime;
        m.GetWrittenTime = &GetWrittenTime;
    }
};

using FillEntries = void (*)(Out_Module&);

// A slot number known only at run time cannot be a template argument, so the pack expands to
// &Entries<0>::Fill, &Entries<1>::Fill and so on, and the number becomes an array index.
template <U32... Slots>
constexpr std::array<FillEntries, sizeof...(Slots)> MakeFillTable(std::integer_sequence<U32, Slots...>)
{
    return {&Entries<Slots>::Fill...};
}

// The 15 operations' entry points of each slot, looked up by slot number.
constexpr std::array<FillEntries, CaptureSlotCount> SlotEntries =
    MakeFillTable(std::make_integer_sequence<U32, CaptureSlotCount>());
} // namespace

void SetUpCaptureSlots()
{
    // Plug-ins may hold the records: tables already present stay as they are.
    if (slotsPresent)
        return;
    for (U32 i = 0; i < CaptureSlotCount; ++i) {
        // The record stays blank until BuildOutputModule is called for its slot.
        records[i] = Out_Module{};
        captures[i] = std::make_unique<CPluginOutputCapture>();
    }
    // Set last, so that GetCaptureSlot returns null until every object exists, also when an
    // allocation throws on the way.
    slotsPresent = true;
}

void ReleaseCaptureSlots()
{
    // Cleared before the objects are destroyed, so that a lookup from here on returns null. A
    // later SetUpCaptureSlots makes new ones.
    slotsPresent = false;
    for (U32 i = 0; i < CaptureSlotCount; ++i)
        captures[i].reset();
    records.fill(Out_Module{});
}

Out_Module* BuildOutputModule(U32 slot)
{
    if (!slotsPresent)
        return nullptr;
    // Numbers past the last slot wrap round, CaptureSlotCount itself to slot 0. GetCaptureSlot
    // wraps the same way, which keeps record and capture paired.
    Out_Module& m = records[slot % CaptureSlotCount];
    // Building a slot again rewrites the same record in place: its address stays, and both handles
    // return to zero.
    m = Out_Module{};
    m.version = OutputModuleVersion;
    m.description = OutputModuleDescription;
    m.id = OutputModuleId;
    SlotEntries[slot % CaptureSlotCount](m);
    return &m;
}

// The pointer stays owned by the table and is valid until ReleaseCaptureSlots.
CPluginOutputCapture* GetCaptureSlot(U32 slot)
{
    return slotsPresent ? captures[slot % CaptureSlotCount].get() : nullptr;
}
