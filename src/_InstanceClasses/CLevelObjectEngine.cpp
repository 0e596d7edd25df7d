#include "_InstanceClasses/CLevelObjectEngine.h"

#include "Fwk/GameCodeConsent.h"
#include "Fwk/Log.h"
#include "Libs/MemoryModule/MemoryModule.h"
#include "Z_qlo_base/b_quilmplugin.h"
#include "Z_qlo_default/d_quilmplugin.h"
#include "Z_qlo_physics/p_quilmplugin.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include <algorithm>
#include <cstring>
#include <string>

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

std::unordered_map<const void*, BLevelObjectEngine::BlockRecord>& BLevelObjectEngine::Blocks_()
{
    static BlockTable<std::unordered_map<const void*, BlockRecord>> blocks;
    return blocks.table;
}

BIT BLevelObjectEngine::Owns_(const void* block) const
{
    const auto found = Blocks_().find(block);
    return found != Blocks_().end() && found->second.owner == this;
}

BIT BLevelObjectEngine::Free_(void* block)
{
    if (!block || !Owns_(block))
        return false;
    Blocks_().erase(block);
    delete[] static_cast<U08*>(block);
    return true;
}

U08* BLevelObjectEngine::NewBlock_()
{
    U08* block = SITE_NEW U08[GetDataSize()]();
    Blocks_().emplace(block, BlockRecord{this, GetDataSize()});
    return block;
}

BLevelObjectEngine::~BLevelObjectEngine()
{
    // Blocks still held by objects stay where they are, but no longer count as this engine's.
    if (!blockTableGone)
        std::erase_if(Blocks_(), [this](const auto& entry) { return entry.second.owner == this; });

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
    Select_(slot);
    CValuePacket message;
    Send_(message.Init(EngineMessageCategory, EngineDestroyed));
    (void)Free_(slot);
    slot = nullptr;
}

void BLevelObjectEngine::AdoptBlock(void*& slot)
{
    if (!slot || Owns_(slot))
        return;
    const auto found = Blocks_().find(slot);
    if (found != Blocks_().end() && found->second.size >= GetDataSize()) {
        // Large enough: it stays where it is, with every byte and its own size.
        found->second.owner = this;
        return;
    }
    U08* block = NewBlock_();
    if (found != Blocks_().end()) {
        std::memcpy(block, slot, found->second.size);
        Blocks_().erase(found);
        delete[] static_cast<U08*>(slot);
    }
    slot = block;
}
