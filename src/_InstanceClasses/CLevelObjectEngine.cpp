#include "_InstanceClasses/CLevelObjectEngine.h"

#include "Fwk/GameCodeConsent.h"
#include "Fwk/Log.h"
#include "Libs/MemoryModule/MemoryModule.h"
#include "Z_qlo_base/b_quilmplugin.h"
#include "Z_qlo_default/d_quilmplugin.h"
#include "Z_qlo_physics/p_quilmplugin.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

Sx<BLevelObjectEngine> bindingEngine;

namespace
{
QuilmEngineCaller* engineFunctionDispatcher = nullptr;
// Open only while an init function runs: a register function kept by a plug-in does nothing later.
BIT registrationOpen = false;

extern "C" void CallEngineFunction_(const CValuePacket* arguments, CValuePacket* result)
{
    if (engineFunctionDispatcher && arguments && result)
        engineFunctionDispatcher(arguments, result);
}
} // namespace

BLevelObjectEngine::PacketPair BLevelObjectEngine::keptPackets_;
BIT BLevelObjectEngine::keptBusy_ = false;

namespace
{
// Set once the block table is gone at exit: engines destroyed later have nothing to forget.
constinit BIT blockTableGone = false;

template <class Table>
struct BlockTable
{
    Table table;
    ~BlockTable() { blockTableGone = true; }
};
} // namespace

// The blocks by address, by open addressing with linear probing: a look reads one run of slots,
// never a chain of nodes spread over the heap, so a level of some hundred thousand objects, which
// frees a block of each as it closes, closes within a fraction of a second. The table doubles
// before it is half full; a slot given up takes the run after it back, so no slot stays marked.
class BLevelObjectEngine::BlockIndex
{
public:
    BlockRecord* Find(const void* block)
    {
        if (!block || slots_.empty())
            return nullptr;
        Slot& slot = slots_[Probe_(block)];
        return slot.key ? &slot.record : nullptr;
    }
    void Prefetch(const void* block) const
    {
        if (!block || slots_.empty())
            return;
        __builtin_prefetch(&slots_[Home_(block)], 1);
        __builtin_prefetch(block, 1);
    }
    void Insert(const void* block, BlockRecord record)
    {
        if (2 * (count_ + 1) > slots_.size())
            Grow_();
        Slot& slot = slots_[Probe_(block)];
        count_ += slot.key == nullptr;
        slot = {block, record};
    }
    void Erase(const void* block)
    {
        if (block && !slots_.empty())
            EraseAt_(Probe_(block));
    }
    // Erases the block's record when owner made it, with one look; false otherwise.
    BIT EraseOwned(const void* block, const BLevelObjectEngine* owner)
    {
        if (!block || slots_.empty())
            return false;
        const std::size_t at = Probe_(block);
        if (!slots_[at].key || slots_[at].record.owner != owner)
            return false;
        EraseAt_(at);
        return true;
    }
    template <class Drop>
    void EraseIf(Drop&& drop)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.key && !drop(slot.record))
                Insert(slot.key, slot.record);
    }

private:
    struct Slot
    {
        const void* key = nullptr;
        BlockRecord record{};
    };
    // Empties the slot at `hole` (nothing when it is free) and closes the run after it up.
    void EraseAt_(std::size_t hole)
    {
        if (!slots_[hole].key)
            return;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = (hole + 1) & mask; slots_[at].key; at = (at + 1) & mask) {
            // An entry stays where its home lies after the hole, up to itself (cyclically).
            const std::size_t home = Home_(slots_[at].key);
            const BIT stays = hole < at ? hole < home && home <= at : hole < home || home <= at;
            if (!stays) {
                slots_[hole] = slots_[at];
                hole = at;
            }
        }
        slots_[hole] = {};
        --count_;
    }
    std::size_t Home_(const void* block) const
    {
        // A page's blocks take a run of slots from a place its address mixes (Fibonacci hashing:
        // the product's top bits mix every bit), in their order: blocks made one after another,
        // and freed so, are found in neighbouring slots.
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
        const std::size_t page = std::size_t((std::uint64_t(at >> 12) * 0x9E3779B97F4A7C15ull) >> shift_);
        return (page + ((at >> 4) & 255)) & (slots_.size() - 1);
    }
    // The slot that holds the block, or the free one where it would go.
    std::size_t Probe_(const void* block) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = Home_(block);
        while (slots_[at].key && slots_[at].key != block)
            at = (at + 1) & mask;
        return at;
    }
    void Grow_()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        shift_ = 64 - unsigned(std::countr_zero(slots_.size()));
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.key)
                Insert(slot.key, slot.record);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    unsigned shift_ = 64;
};

BLevelObjectEngine::BlockIndex& BLevelObjectEngine::Blocks_()
{
    static BlockTable<BlockIndex> blocks;
    return blocks.table;
}

void BLevelObjectEngine::PrefetchBlock(const void* block) { Blocks_().Prefetch(block); }

BIT BLevelObjectEngine::Owns_(const void* block) const
{
    const BlockRecord* found = Blocks_().Find(block);
    return found && found->owner == this;
}

namespace
{
// The blocks destroyed objects left while frees were deferred, oldest first, how many of them
// are freed, and their engines, each held once for a run of its blocks. Never destroyed: the
// program's end frees them first, and a process that never did keeps them reachable.
struct LeftBlockList
{
    std::vector<std::pair<BLevelObjectEngine*, void*>> blocks;
    std::size_t done = 0;
    std::vector<Sx<BLevelObjectEngine>> engines;
    BIT deferring = false;
};
LeftBlockList& LeftBlockState()
{
    static LeftBlockList* const left = new LeftBlockList;
    return *left;
}
} // namespace

void BLevelObjectEngine::SetDeferringFrees(BIT on) { LeftBlockState().deferring = on; }

std::size_t BLevelObjectEngine::FreeLeftBlocks(std::size_t most)
{
    LeftBlockList& left = LeftBlockState();
    const std::size_t end = left.done + std::min(most, left.blocks.size() - left.done);
    for (std::size_t i = left.done; i < end; ++i) {
        if (i + 8 < end)
            Blocks_().Prefetch(left.blocks[i + 8].second);
        (void)left.blocks[i].first->Free_(left.blocks[i].second);
    }
    const std::size_t freed = end - left.done;
    left.done = end;
    if (left.done == left.blocks.size()) {
        std::vector<std::pair<BLevelObjectEngine*, void*>>().swap(left.blocks);
        left.done = 0;
        std::vector<Sx<BLevelObjectEngine>> engines;
        engines.swap(left.engines);
    }
    return freed;
}

std::size_t BLevelObjectEngine::LeftBlocks()
{
    const LeftBlockList& left = LeftBlockState();
    return left.blocks.size() - left.done;
}

BIT BLevelObjectEngine::Free_(void* block)
{
    if (!Blocks_().EraseOwned(block, this))
        return false;
    delete[] static_cast<U08*>(block);
    return true;
}

U08* BLevelObjectEngine::NewBlock_()
{
    U08* block = SITE_NEW U08[GetDataSize()]();
    Blocks_().Insert(block, BlockRecord{this, GetDataSize()});
    return block;
}

BLevelObjectEngine::~BLevelObjectEngine()
{
    // Blocks still held by objects stay where they are, but no longer count as this engine's.
    if (!blockTableGone)
        Blocks_().EraseIf([this](const BlockRecord& record) { return record.owner == this; });

    if (exitFn_)
        exitFn_();
    if (IsBound()) {
        CValuePacket message;
        Send_(message.Init(EngineMessageCategory, EngineUnbound));
    }
    MemoryFreeLibrary(module_);
}

void BLevelObjectEngine::InitBuiltIn(S32 number)
{
    if (initFn_ || module_)
        return; // an engine is bound once
    U32 (*quiet)() = nullptr;
    switch (number) {
    case 1:
        Bind_(&d_quilmplugin::QuilmQloInit, &d_quilmplugin::QuilmQloRepo);
        deliver_ = &d_quilmplugin::QuilmQloDeliver;
        quiet = &d_quilmplugin::QuilmQloQuietMessages;
        break;
    case 2:
        Bind_(&p_quilmplugin::QuilmQloInit, &p_quilmplugin::QuilmQloRepo);
        deliver_ = &p_quilmplugin::QuilmQloDeliver;
        quiet = &p_quilmplugin::QuilmQloQuietMessages;
        break;
    default:
        Bind_(&b_quilmplugin::QuilmQloInit, &b_quilmplugin::QuilmQloRepo);
        deliver_ = &b_quilmplugin::QuilmQloDeliver;
        quiet = &b_quilmplugin::QuilmQloQuietMessages;
        break;
    }
    if (!IsBound()) {
        deliver_ = nullptr;
        return;
    }
    // Only the messages the direct route takes: the others go as packets.
    quietMessages_ = quiet() & KeptMessages;
}

void BLevelObjectEngine::InitFromImage()
{
    if (image_.empty() || initFn_ || module_)
        return;
    if (image_.size() >= 2 && image_[0] == 'M' && image_[1] == 'Z') {
        Unbind_("is a Windows library, which this edition cannot run");
        return;
    }
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(GetId());
    if (!MayRunGameCode({GameCodeFileOf(info ? info->GetPath() : std::string("(no file)"), image_)})) {
        Unbind_("is program code of the game, which the user did not allow to run");
        return;
    }
    module_ = MemoryLoadLibrary(image_.data(), image_.size());
    if (!module_) {
        Unbind_("is no x86-64 shared object the system loader accepts");
        return;
    }
    auto* init = reinterpret_cast<QuilmInitFn*>(MemoryGetProcAddress(module_, QuilmInitExport));
    if (!init) {
        Unbind_("exports no \"QuilmQloInit\"");
        return;
    }
    Bind_(init, reinterpret_cast<QuilmExitFn*>(MemoryGetProcAddress(module_, QuilmExitExport)));
}

void BLevelObjectEngine::Bind_(QuilmInitFn* init, QuilmExitFn* exit)
{
    initFn_ = init;
    exitFn_ = exit;
    engineId_ = NoQGEID;
    bindingEngine = this;
    const BIT wasOpen = registrationOpen;
    registrationOpen = true;
    init(&RegisterObjectEngine, &CallEngineFunction_);
    registrationOpen = wasOpen;
    if (dataSize_ > MaxDataSize) {
        Unbind_(("asked for " + std::to_string(dataSize_) + " bytes per object, more than " +
                 std::to_string(MaxDataSize))
                    .c_str());
        return;
    }
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineBound).AppendU32(engineId_));
}

void BLevelObjectEngine::Unbind_(const char* why)
{
    const Sx<CFileInfo> info = CFileInfoManager::GetInfo(GetId());
    LogLine("The object engine \"" + (info ? LogQuoted(info->GetPath()) : std::string("(no file)")) + "\" " + why +
            ": it stays unbound.");
    // An engine whose init ran may clean up; its texts and handler lie in the library.
    if (initFn_ && exitFn_)
        exitFn_();
    initFn_ = nullptr;
    exitFn_ = nullptr;
    idText_ = nullptr;
    engineName_ = nullptr;
    dataSize_ = 0;
    handler_ = nullptr;
    deliver_ = nullptr;
    quietMessages_ = 0;
    MemoryFreeLibrary(module_);
    module_ = nullptr;
}

void BLevelObjectEngine::RegisterObjectEngine(const char* idText, const char* name, U32 dataSize,
                                              QuilmMessageHandler* handler)
{
    if (!registrationOpen || !bindingEngine)
        return;
    BLevelObjectEngine& engine = *bindingEngine;
    engine.idText_ = idText;
    engine.engineName_ = name;
    engine.dataSize_ = dataSize;
    engine.handler_ = handler;
}

void BLevelObjectEngine::SetEngineFunctionDispatcher(QuilmEngineCaller* dispatcher)
{
    engineFunctionDispatcher = dispatcher;
}

QGEID BLevelObjectEngine::GetEngineId()
{
    if (engineId_ == NoQGEID)
        if (const Sx<CFileInfo> info = CFileInfoManager::GetInfo(GetId()))
            if (const std::vector<LoadedRecord>& loaded = info->GetLoadedList(0); !loaded.empty())
                engineId_ = loaded.back().handle;
    return engineId_;
}

void BLevelObjectEngine::Send_(const CValuePacket& message)
{
    if (!IsBound())
        return;
    CValuePacket result;
    handler_(&message, &result);
}

CValuePacket BLevelObjectEngine::SendMessage_(const CValuePacket& message)
{
    CValuePacket result;
    if (IsBound())
        handler_(&message, &result);
    return result;
}

void BLevelObjectEngine::Select_(void* data)
{
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineSelect).AppendInt64(AddressValue_(data)));
}

void BLevelObjectEngine::SendSelect(void* data) { Select_(data); }

void BLevelObjectEngine::SendFresh_(void* data, U08 number, BIT withValue, F64 value)
{
    PacketPair packets;
    SendPair_(packets, data, number, withValue, value);
}

void BLevelObjectEngine::SendCollision(void* data, S64 a, F64 b, F64 c, S64 d, S64 e)
{
    if (deliver_ && deliver_(data, EngineCollision))
        return;
    Select_(data);
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineCollision).AppendInt64(a).AppendFlo(b).AppendFlo(c).AppendInt64(d).AppendInt64(e));
}

void BLevelObjectEngine::SendCopyData(void* data, const void* source)
{
    if (!Owns_(data) || !Owns_(source))
        return;
    Select_(data);
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineCopyData).AppendInt64(AddressValue_(source)));
}

void BLevelObjectEngine::SendCreated(void*& slot)
{
    // A slot that still holds a block of this engine gives it up first.
    (void)Free_(slot);
    U08* block = NewBlock_();
    slot = block;
    Select_(block);
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineCreated));
}

void BLevelObjectEngine::SendDestroyed(void*& slot)
{
    // A built-in engine whose handler of the message is a stub only selects the block.
    if (!deliver_ || !deliver_(slot, EngineDestroyed)) {
        Select_(slot);
        CValuePacket message;
        Send_(message.Init(EngineMessageCategory, EngineDestroyed));
    }
    LeftBlockList& left = LeftBlockState();
    if (!left.deferring || !slot) {
        (void)Free_(slot);
    } else {
        if (left.engines.empty() || left.engines.back().Get() != this)
            left.engines.push_back(Sx<BLevelObjectEngine>(this));
        left.blocks.emplace_back(this, slot);
    }
    slot = nullptr;
}

void BLevelObjectEngine::AdoptBlock(void*& slot)
{
    if (!slot || Owns_(slot))
        return;
    BlockRecord* found = Blocks_().Find(slot);
    if (found && found->size >= GetDataSize()) {
        // Large enough: it stays where it is, with every byte and its own size.
        found->owner = this;
        return;
    }
    const U32 oldSize = found ? found->size : 0;
    // The new block's record may move the table's slots: the old one is looked up again.
    U08* block = NewBlock_();
    if (found) {
        std::memcpy(block, slot, oldSize);
        Blocks_().Erase(slot);
        delete[] static_cast<U08*>(slot);
    }
    slot = block;
}
