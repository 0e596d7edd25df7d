#pragma once
// A loaded object engine: one of the three engines built into the program, or a plug-in library
// mapped from the image a qlo file carries. An engine is bound once; level objects then talk to
// it only by numbered messages in value packets, and it talks back only through the engine
// function caller it received when it was bound. Main thread only; nothing is locked.

#include "Main/Types/CValuePacket.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/ObjectEngineContract.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct MemoryModule;

class BLevelObjectEngine final : public IGameData
{
public:
    // The most per-object data an engine may ask for; a larger registration leaves it unbound.
    static constexpr U32 MaxDataSize = 1u << 20;

    BLevelObjectEngine() = default;
    // The exit function, then message 2, then the library is freed.
    ~BLevelObjectEngine() override;
    BLevelObjectEngine(const BLevelObjectEngine&) = delete;
    BLevelObjectEngine& operator=(const BLevelObjectEngine&) = delete;

    void SetImage(std::vector<U08> image) { image_ = std::move(image); }
    const std::vector<U08>& GetImage() const { return image_; }

    // Binds built-in engine 1 (default) or 2 (physics); any other number binds engine 0 (base).
    void InitBuiltIn(S32 number);
    // Maps the plug-in library held in the image and binds it. An empty image does nothing; an
    // image that is no x86-64 shared object, that the loader refuses or that lacks the init
    // export leaves the engine unbound, with one log line.
    void InitFromImage();

    // True once an engine registered a handler: only then do messages reach it.
    BIT IsBound() const { return initFn_ && handler_; }
    // The messages sent through the kept pair, which a built-in engine takes by its direct route.
    static constexpr U32 KeptMessages = (1u << EnginePass1) | (1u << EnginePass2) | (1u << EngineDraw) |
                                        (1u << EngineCollision) | (1u << EngineAdvance) | (1u << EngineMessage12) |
                                        (1u << EnginePass3) | (1u << EngineMessage14);
    // Bit n set when message n of the kept ones (SendPass1 … SendMessage14) has no effect on this
    // engine: a bound built-in engine's stubs. 0 for a plug-in or an unbound engine. A set bit
    // stays set for the engine's life.
    U32 QuietMessages() const { return quietMessages_; }
    const char* GetIdText() const { return idText_; }
    const char* GetEngineName() const { return engineName_; }

    // The engine's own data id: the newest record of its catalogue entry in data table 0, looked
    // up on first use; NoQGEID while none is found.
    QGEID GetEngineId();
    // Bytes of each object's data block: the registered size, or 4 for none.
    U32 GetDataSize() const { return dataSize_ ? dataSize_ : 4; }

    // Messages about one object, each preceded by message 3 selecting the object's block. A slot
    // is the object's engine slot holding the block's address.
    void SendCreated(void*& slot);
    // The slot is emptied; its block is freed, or while deferring left to FreeLeftBlocks.
    void SendDestroyed(void*& slot);
    // While on, the blocks of destroyed objects wait for FreeLeftBlocks, their engines held until
    // then (see BLevel::DeferObjectFrees).
    static void SetDeferringFrees(BIT on);
    // Frees up to `most` waiting blocks, oldest first; the number freed.
    static std::size_t FreeLeftBlocks(std::size_t most);
    static std::size_t LeftBlocks();
    void SendPass1(void* data) { SendKept_(data, EnginePass1, false, 0.0); }
    void SendPass2(void* data) { SendKept_(data, EnginePass2, false, 0.0); }
    void SendPass3(void* data) { SendKept_(data, EnginePass3, false, 0.0); }
    void SendAdvance(void* data) { SendKept_(data, EngineAdvance, false, 0.0); }
    void SendMessage14(void* data) { SendKept_(data, EngineMessage14, false, 0.0); }
    void SendDraw(void* data, F64 fraction) { SendKept_(data, EngineDraw, true, fraction); }
    void SendMessage12(void* data, F64 value) { SendKept_(data, EngineMessage12, true, value); }
    void SendCollision(void* data, S64 a, F64 b, F64 c, S64 d, S64 e);
    // Sends nothing unless both blocks are live blocks of this engine.
    void SendCopyData(void* data, const void* source);
    // Takes over the block the slot holds when it is another engine's and large enough for this
    // one: it stays where it is, with its bytes and its size. A smaller one, or one of no live
    // engine, is replaced by a block of this engine's size holding its bytes, and freed. A block
    // of this engine and an empty slot stay as they are; no message is sent.
    void AdoptBlock(void*& slot);
    void SendSelect(void* data);
    // A cache hint for a walk that frees the block soon: the block and its record in the table.
    static void PrefetchBlock(const void* block);
    // Hands a prepared message to the handler; the result as the handler left it.
    CValuePacket SendMessage_(const CValuePacket& message);

    // The register function handed to every init function: fills the engine being bound, and
    // only while its init runs.
    static void RegisterObjectEngine(const char* idText, const char* name, U32 dataSize, QuilmMessageHandler* handler);

    // Where engines call engine functions: the runtime's dispatcher, or null for none (a call
    // then leaves the result as it was). Engines hold a caller that forwards here, so the
    // dispatcher may be set before or after they are bound.
    static void SetEngineFunctionDispatcher(QuilmEngineCaller* dispatcher);

private:
    // The packets of one select and message pair: the message packet carries the select
    // message, then the message itself; the handler writes into the result packet, which is
    // cleared before each call.
    struct alignas(64) PacketPair
    {
        CValuePacket message;
        CValuePacket result;
    };

    static S64 AddressValue_(const void* block) { return S64(reinterpret_cast<std::uintptr_t>(block)); }
    // Message 3 with the block's address, then the message numbered number, with the value when
    // withValue. The messages sent every tick go through one kept pair, whose headers stay
    // written and whose changing fields alone are rewritten; a pair sent while a handler of the
    // kept one still runs (an engine function that makes an object send) gets fresh packets.
    void SendKept_(void* data, U08 number, BIT withValue, F64 value);
    void SendFresh_(void* data, U08 number, BIT withValue, F64 value);
    void SendPair_(PacketPair& packets, void* data, U08 number, BIT withValue, F64 value);
    // Calls init with the register function and the caller, checks what it registered and sends
    // message 1.
    void Bind_(QuilmInitFn* init, QuilmExitFn* exit);
    // Forgets the engine's functions and frees its library, with one log line.
    void Unbind_(const char* why);
    void Send_(const CValuePacket& message);
    void Select_(void* data);

    std::vector<U08> image_;
    QGEID engineId_ = NoQGEID;
    MemoryModule* module_ = nullptr;
    QuilmInitFn* initFn_ = nullptr;
    QuilmExitFn* exitFn_ = nullptr;
    const char* idText_ = nullptr;
    const char* engineName_ = nullptr;
    U32 dataSize_ = 0;
    QuilmMessageHandler* handler_ = nullptr;
    struct BlockRecord
    {
        const BLevelObjectEngine* owner;
        U32 size;
    };
    // Every block an engine handed out and has not freed, with its engine and size.
    class BlockIndex;
    static BlockIndex& Blocks_();
    BIT Owns_(const void* block) const;
    // Frees the block when it is this engine's; false otherwise.
    BIT Free_(void* block);
    U08* NewBlock_();

    // A built-in engine's route for the select and message pair without packets
    // (BuiltInEngine::Deliver); null for a plug-in.
    using DeliverFn = BIT(void* block, U08 number);
    DeliverFn* deliver_ = nullptr;
    U32 quietMessages_ = 0;

    static PacketPair keptPackets_;
    // True while a handler of the kept pair runs.
    static BIT keptBusy_;
};

inline void BLevelObjectEngine::SendPair_(PacketPair& packets, void* data, U08 number, BIT withValue, F64 value)
{
    CValuePacket& message = packets.message;
    CValuePacket& result = packets.result;
    result.Clear();
    handler_(&message.InitInt64(EngineMessageCategory, EngineSelect, AddressValue_(data)), &result);
    result.Clear();
    message.Init(EngineMessageCategory, number);
    if (withValue)
        message.AppendFlo(value);
    handler_(&message, &result);
}

inline void BLevelObjectEngine::SendKept_(void* data, U08 number, BIT withValue, F64 value)
{
    if (!IsBound())
        return;
    // A built-in engine takes the pair by its direct route where that has the same effect.
    if (deliver_ && deliver_(data, number))
        return;
    if (keptBusy_) {
        SendFresh_(data, number, withValue, value);
        return;
    }
    // Given back however the handlers return.
    struct Hold
    {
        Hold() { keptBusy_ = true; }
        ~Hold() { keptBusy_ = false; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    } hold;
    SendPair_(keptPackets_, data, number, withValue, value);
}

// The engine being bound; it keeps its reference until the next binding or program exit.
extern Sx<BLevelObjectEngine> bindingEngine;
