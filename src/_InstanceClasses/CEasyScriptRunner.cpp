#include "_InstanceClasses/CEasyScriptRunner.h"

#include "Fwk/Format/Format.h"
#include "Fwk/LoadingFrames.h"
#include "Fwk/LUCID.h"
#include "Fwk/Log.h"
#include "Main/Types/Saturate.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <string>

namespace {

// The dialog functions, by function id.
namespace Op {
constexpr U32 ShowMessage = 0x106;
constexpr U32 ShowMessageEx = 0x206;
constexpr U32 ShowColorPicker = 0x606;
} // namespace Op

// How the runner steps a node, decided once when its frame is made.
enum Operation : U08 {
    Nothing, // no function, or the closing "END" record: the children never run
    Call,    // any engine function: children first, then the dispatcher
    Dialog,
    Simultaneous,
    Sequential,
    While,
    DoWhile,
    If,
    Repeat,
    ConstantInt,
    ConstantFlo,
    Wait,
    WaitSeconds,
    WaitUntilCondition,
    ConstantLucid,
    ConstantText,
    ForEachObject,
    ForEachObjectGetId,
    ConstantArray,
    CostlyCall, // an engine function that may take far longer than a step: the clock is read after it
};

// Engine functions that write or read files, reset a level, load and feed sounds, or make an
// object (whose refusal first gives back what the game's data holds unused).
constexpr BIT IsCostly(U32 id)
{
    switch (id) {
    case 0x390A: // object_create_payload
    case 0x0A03: // audio_music_load
    case 0x0E03: // audio_music_play
    case 0x1C03: // audio_music_playlist_load
    case 0x1E03: // audio_music_playlist_play
    case 0x2403: // audio_sfx_play
    case 0x0308: // game_select_save_slot
    case 0x0408: // game_create_saves_file
    case 0x0508: // game_load_saves_file
    case 0x0608: // game_save
    case 0x0708: // game_load
    case 0x0808: // game_save_to_slot
    case 0x0908: // game_load_from_slot
    case 0x0E08: // game_preload_level
    case 0x0309: // level_reset
    case 0x030F: // resources_load_engine_id
    case 0x0112: // config_open
    case 0x0212: // config_save
    case 0x0118: // surface_create
        return true;
    default:
        return false;
    }
}

// A constant of more literal words than this takes its time to unpack: the clock is read after it.
constexpr std::size_t CostlyLiteralWords = 512;

// The operations of the program category (0x10) by index; the rest are calls.
constexpr Operation ProgramOperation(U32 index)
{
    switch (index) {
    case 0x01: return Simultaneous;
    case 0x02: return Sequential;
    case 0x03: return While;
    case 0x04: return DoWhile;
    case 0x05: return If;
    case 0x0B: return Repeat;
    case 0x0D: return ConstantInt;
    case 0x15: return ConstantFlo;
    case 0x2B: return Wait;
    case 0x2C: return WaitSeconds;
    case 0x2D: return WaitUntilCondition;
    case 0x2E: return ConstantLucid;
    case 0x2F: return ConstantText;
    case 0x32: return ForEachObject;
    case 0x33: return ForEachObjectGetId;
    case 0x46:
    case 0x47: return ConstantArray;
    default: return Call;
    }
}

constexpr Operation OperationOf(U32 id)
{
    const U32 category = id & 0xFF, index = id >> 8;
    if (id == 0)
        return Nothing;
    if (category == 0x06 && index >= 1 && index <= 6)
        return Dialog;
    if (category == 0x10)
        return ProgramOperation(index);
    return IsCostly(id) ? CostlyCall : Call;
}

// OperationOf for every 16-bit function id, made once (at compile time where the compiler can):
// a frame is made at every step.
const std::array<Operation, 0x10000> OperationTable = [] {
    std::array<Operation, 0x10000> table{};
    for (U32 id = 0; id < table.size(); ++id)
        table[id] = OperationOf(id);
    return table;
}();

constexpr const char* BudgetText = "Script: a script ran out of its steps for this pass; it goes on in the next pass.";
constexpr const char* OnceBudgetText =
    "Script: a start, stop, entry or exit script ran out of its steps in its one pass; the rest of it is dropped.";

BIT (*CloseQuery)() = nullptr;

// The guard of a tick's object passes, shared by every runner. Only stepping counts: the time
// between two looks at the clock within one object's pass. The steps of a pass before its first
// look (fewer than StepsPerClockCheck, none of them long: a long step is looked at before and
// after) go uncounted, so what lies between passes (the level's own work, loads, entries,
// drawing) never does.
U32 TickMilliseconds = 0; // 0: no guard
BIT TickAsked = false;    // an object's pass was asked for in this tick
BIT TickCut = false;      // this tick's passes ran past the guard
BIT LastTickCut = false;
S64 TickSpent = 0;    // nanoseconds stepped in this tick
S64 LookAt = 0;       // steady-clock nanoseconds of the last look in an object's pass
U64 LookPass = 0;     // the serial of that pass
U64 PassSerial = 0;
// Ticks make rounds: a round ends with the first tick that is not cut, so a cut tick's rest is
// the next tick's work; a runner that had its pass in the round under way sits that tick out.
U64 Round = 1;
BIT Resuming = false;
// Steps of all runners until the next look at the clock and at the close request.
U32 StepsToCheck = CEasyScriptRunner::StepsPerClockCheck;
// The lines said since the last ResetLog.
BIT BudgetLogged = false;
BIT OnceBudgetLogged = false;
BIT TickLogged = false;

S64 SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Passes a script waits per second of program_wait_seconds.
constexpr F64 PassesPerSecond = 60.0;

U32 FunctionId(const EasyScriptNode& node)
{
    return node.entry.descriptor ? node.entry.descriptor->id & 0xFFFF : 0;
}

// Sets the packet's value count to 0, keeping its category and index.
void Empty(CValuePacket& packet)
{
    packet.Init(packet.GetCategory(), packet.GetIndex());
}

// Whether a dialog function's result says its request is still open.
BIT DialogPending(U32 id, const CValuePacket& result)
{
    if (id == Op::ShowMessage || id == Op::ShowMessageEx)
        return result.GetFirstInt() == 0;
    if (id == Op::ShowColorPicker)
        return result.GetFirstInt() == -1;
    return result.GetFirstText().empty();
}

// The identity a LUCID constant's text encodes; all zero for a text too short to hold one.
LUCID LucidOfText(const std::string& text)
{
    LUCID id;
    if (text.size() < 32)
        return id;
    const std::vector<U08> bytes = DecodeRadix64(std::string_view(text).substr(0, 32));
    std::copy_n(bytes.begin(), std::min(bytes.size(), id.bytes.size()), id.bytes.begin());
    return id;
}

} // namespace

BIT CEasyScriptRunner::Load(const std::vector<U64>& words, const std::vector<U64>& literals)
{
    threads_.clear();
    frames_ = 0;
    root_ = EasyScriptNode(1);
    U32 position = 0, literalPosition = 0;
    if (!root_.Parse(words, literals, position, literalPosition)) {
        root_ = EasyScriptNode(1);
        LogLine(Format("Script: malformed compiled script (%iq node words, %iq literal words); it runs as nothing.",
                       U64(words.size()), U64(literals.size())));
        return false;
    }
    MakeThread_(root_, nullptr);
    return true;
}

BIT CEasyScriptRunner::MakeThread_(const EasyScriptNode& node, EasyScriptThread* parent)
{
    auto thread = std::make_unique<EasyScriptThread>();
    thread->parent = parent;
    thread->stepsLeft = stepsPerThread_;
    if (!Push_(*thread, node))
        return false;
    threads_.push_back(std::move(thread));
    return true;
}

[[gnu::always_inline]] inline BIT CEasyScriptRunner::Push_(EasyScriptThread& thread, const EasyScriptNode& node)
{
    if (frames_ >= MaxFrames) {
        LogOnce_(framesLogged_, "Script: too many nodes under way at once; the nodes that would go beyond end early.");
        return false;
    }
    std::unique_ptr<CValuePacket> packet;
    if (spare_.empty()) {
        packet = std::make_unique<CValuePacket>();
    } else {
        packet = std::move(spare_.back());
        spare_.pop_back();
    }
    const U32 id = FunctionId(node);
    packet->Init(id & 0xFF, id >> 8);
    EasyScriptFrame& frame = thread.frames.emplace_back();
    frame.node = &node;
    frame.operation = node.entry.descriptor ? OperationTable[id] : Nothing;
    frame.packet = std::move(packet);
    ++frames_;
    return true;
}

void CEasyScriptRunner::PushChild_(EasyScriptThread& thread, U32 i)
{
    const EasyScriptNode& node = *thread.frames.back().node;
    if (i >= node.GetChildCount() || !Push_(thread, node.GetChild(i)))
        Finish_(thread);
}

void CEasyScriptRunner::Finish_(EasyScriptThread& thread, const CValuePacket* values)
{
    const std::size_t below = thread.frames.size() - 1;
    if (below > 0) {
        EasyScriptFrame& parent = thread.frames[below - 1];
        if (values)
            parent.packet->AppendPacket(*values);
        parent.childIndex += 1;
    }
    spare_.push_back(std::move(thread.frames.back().packet));
    thread.frames.pop_back();
    --frames_;
}

void CEasyScriptRunner::Call_(EasyScriptFrame& frame)
{
    result_.Clear();
    if (const EasyScriptFunctions* table = GetEasyScriptFunctions())
        table->Run(*frame.packet, result_);
}

void CEasyScriptRunner::LogOnce_(BIT& logged, const char* text)
{
    if (logged)
        return;
    logged = true;
    LogLine(text);
}

void CEasyScriptRunner::SetTickGuard(U32 milliseconds) { TickMilliseconds = milliseconds; }
U32 CEasyScriptRunner::TickGuard() { return TickMilliseconds; }
void CEasyScriptRunner::SetCloseQuery(BIT (*closeRequested)()) { CloseQuery = closeRequested; }
void CEasyScriptRunner::LeaveUncounted(S64 nanoseconds) { LookAt += std::max<S64>(nanoseconds, 0); }

void CEasyScriptRunner::EndTick()
{
    // A tick without object passes (none due, a paused level without objects) ends no round.
    if (TickAsked) {
        Resuming = TickCut;
        if (!TickCut)
            ++Round;
        LastTickCut = TickCut;
    }
    TickAsked = TickCut = false;
    TickSpent = 0;
    LookPass = 0;
}

void CEasyScriptRunner::ResetLog()
{
    BudgetLogged = OnceBudgetLogged = TickLogged = false;
    LastTickCut = Resuming = false;
    ++Round;
}

void CEasyScriptRunner::CheckClock_()
{
    StepsToCheck = StepsPerClockCheck;
    const auto cut = [this] {
        passStepsLeft_ = 0;
        passCut_ = true;
    };
    // Within a load's scope (a script's one pass has one, and so has a tick's level step) the
    // picture keeps moving; a close ends the pass (the pulse sees one as well).
    if (!LoadingFrames::Pulse() || (CloseQuery && CloseQuery())) {
        cut();
        return;
    }
    if (pass_ == 0)
        return;
    const S64 now = SteadyNanoseconds();
    if (LookPass == pass_)
        TickSpent += now - LookAt;
    LookPass = pass_;
    LookAt = now;
    if (TickSpent < S64(TickMilliseconds) * 1000000)
        return;
    cut();
    TickCut = true;
    // Once for a run of cut ticks.
    if (!LastTickCut && !TickLogged) {
        TickLogged = true;
        LogLine("Script: the scripts of one tick ran for more than " + std::to_string(TickMilliseconds) +
                " ms ([Limits] ScriptTickMilliseconds); the rest of them go on in the next tick.");
    }
}

S32 CEasyScriptRunner::Run()
{
    if (TickMilliseconds != 0) {
        TickAsked = true;
        // A tick past its guard steps nothing more, and one that goes on with a cut tick's rest
        // leaves out the runners that had their pass in it; every thread keeps its frames.
        if (TickCut || (Resuming && round_ == Round))
            return 0;
        round_ = Round;
        pass_ = ++PassSerial;
    }
    once_ = false;
    Pass_();
    pass_ = 0;
    return 0;
}

S32 CEasyScriptRunner::RunOnce()
{
    // The first loading frame comes a tenth of a second after the pass began (or the load that
    // runs it).
    const LoadingFrames::Scope frames;
    once_ = true;
    pass_ = 0;
    Pass_();
    once_ = false;
    return 0;
}

void CEasyScriptRunner::LogSpent_()
{
    if (passCut_)
        return;
    if (once_)
        LogOnce_(OnceBudgetLogged, OnceBudgetText);
    else
        LogOnce_(BudgetLogged, BudgetText);
}

void CEasyScriptRunner::Pass_()
{
    passStepsLeft_ = stepsPerPass_;
    passCut_ = false;
    for (const auto& thread : threads_)
        thread->stepsLeft = stepsPerThread_;
    std::size_t i = 0;
    while (i < threads_.size() && passStepsLeft_ > 0) {
        // Visiting a thread costs the pass a step, so restarts cannot outlast the budget.
        --passStepsLeft_;
        if (--StepsToCheck == 0) {
            CheckClock_();
            if (passStepsLeft_ == 0)
                break;
        }
        EasyScriptThread& thread = *threads_[i];
        StepThread_(thread);
        if (thread.frames.empty() && !thread.endCounted) {
            thread.endCounted = true;
            EasyScriptThread* parent = thread.parent;
            if (parent && parent->pending > 0 && --parent->pending == 0) {
                // The last thread of a simultaneous block ended: the pass starts over.
                i = 0;
                continue;
            }
        }
        ++i;
    }
    if (i < threads_.size())
        LogSpent_();
    std::erase_if(threads_, [](const auto& thread) { return thread->frames.empty(); });
}

void CEasyScriptRunner::StepThread_(EasyScriptThread& thread)
{
    while (!thread.frames.empty()) {
        if (--StepsToCheck == 0)
            CheckClock_();
        if (thread.stepsLeft == 0 || passStepsLeft_ == 0) {
            LogSpent_();
            return;
        }
        --thread.stepsLeft;
        --passStepsLeft_;
        if (StepOnce_(thread) == Outcome_::Yield)
            return;
    }
}

CEasyScriptRunner::Outcome_ CEasyScriptRunner::StepOnce_(EasyScriptThread& thread)
{
    EasyScriptFrame& f = thread.frames.back();
    const EasyScriptNode& node = *f.node;
    const U32 childCount = node.GetChildCount();
    CValuePacket& packet = *f.packet;
    // Evaluates child 0 into an emptied packet, the first step of a condition, count or list.
    const auto evaluateFirst = [&] {
        Empty(packet);
        f.state = 1;
        PushChild_(thread, 0);
        return Outcome_::Go;
    };
    // Pushes the next argument; false once every child has been evaluated.
    const auto nextArgument = [&] {
        if (U32(f.childIndex) >= childCount)
            return false;
        PushChild_(thread, U32(f.childIndex));
        return true;
    };
    switch (f.operation) {
    case Nothing:
        Finish_(thread);
        return Outcome_::Go;

    case Dialog:
        if (nextArgument())
            return Outcome_::Go;
        Call_(f);
        if (DialogPending(FunctionId(node), result_))
            return Outcome_::Yield; // asked again, with the same arguments, in the next pass
        Finish_(thread, &result_);
        return Outcome_::Go;

    case Simultaneous:
        if (f.state == 0) {
            S32 made = 0;
            for (const EasyScriptNode& child : node.children)
                if (child.entry.descriptor && MakeThread_(child, &thread))
                    ++made;
            thread.pending = made;
            f.state = 1;
            return Outcome_::Yield;
        }
        if (thread.pending == 0) {
            Finish_(thread);
            return Outcome_::Go;
        }
        return Outcome_::Yield;

    case Sequential:
        if (U32(f.state) < childCount) {
            const U32 next = U32(f.state++);
            PushChild_(thread, next);
        } else {
            Finish_(thread);
        }
        return Outcome_::Go;

    case While:
        if (f.state == 0) {
            evaluateFirst();
        } else if (packet.GetFirstInt() == 0) {
            Finish_(thread);
        } else {
            f.state = 0;
            PushChild_(thread, 1);
        }
        return Outcome_::Go;

    case DoWhile:
        if (f.state == 2 && packet.GetFirstInt() == 0) {
            Finish_(thread);
        } else if (f.state == 0 || f.state == 2) {
            f.state = 1;
            PushChild_(thread, 0);
        } else {
            Empty(packet);
            f.state = 2;
            PushChild_(thread, 1);
        }
        return Outcome_::Go;

    case If:
        if (f.state == 0) {
            evaluateFirst();
        } else if (f.state == 1 && packet.GetFirstInt() != 0) {
            f.state = 2;
            PushChild_(thread, 1);
        } else {
            Finish_(thread);
        }
        return Outcome_::Go;

    case Repeat:
        switch (f.state) {
        case 0:
            return evaluateFirst();
        case 1:
            f.counter = S32(U32(U64(packet.GetFirstInt())));
            f.state = 2;
            if (f.counter == 0) {
                // A count of 0 repeats for ever, one run a pass after the next.
                f.state = 4;
                const std::size_t height = thread.frames.size();
                PushChild_(thread, 1);
                return thread.frames.size() > height ? Outcome_::Yield : Outcome_::Go;
            }
            return Outcome_::Go;
        case 2:
            if (f.counter <= 0) {
                Finish_(thread);
            } else {
                f.state = 3;
                PushChild_(thread, 1);
            }
            return Outcome_::Go;
        case 3:
            f.state = 2;
            f.counter -= 1;
            return Outcome_::Go;
        case 4:
            f.state = 5;
            PushChild_(thread, 1);
            return Outcome_::Go;
        default:
            f.state = 4;
            return Outcome_::Yield;
        }

    case Wait:
    case WaitSeconds:
        if (f.state == 0) {
            f.state = 1;
            PushChild_(thread, 0);
            return Outcome_::Go;
        }
        if (f.state == 1) {
            const S64 count = f.operation == Wait ? packet.GetFirstInt()
                                             : TruncateS64(packet.GetFirstFlo() * PassesPerSecond);
            f.counter = S32(U32(U64(count)));
            f.state = 2;
        }
        // Counted down without going below the type's range: a count of 1 or less goes on now.
        if (f.counter > 1) {
            f.counter -= 1;
            return Outcome_::Yield;
        }
        f.counter = 0;
        Finish_(thread);
        return Outcome_::Go;

    case WaitUntilCondition:
        if (f.state == 0)
            return evaluateFirst();
        if (packet.GetFirstInt() != 0) {
            Finish_(thread);
            return Outcome_::Go;
        } else {
            Empty(packet);
            const std::size_t height = thread.frames.size();
            PushChild_(thread, 0);
            return thread.frames.size() > height ? Outcome_::Yield : Outcome_::Go;
        }

    case ForEachObject:
        switch (f.state) {
        case 0:
            return evaluateFirst();
        case 1:
            f.list = std::make_unique<std::vector<U32>>(packet.GetObjectIdArray());
            f.counter = 0;
            // An empty list runs the code never.
            f.state = f.list->empty() ? 3 : 2;
            return Outcome_::Go;
        case 2:
            f.counter += 1;
            if (U64(f.counter) >= f.list->size())
                f.state = 3;
            PushChild_(thread, 1);
            return Outcome_::Go;
        default:
            f.list.reset();
            Finish_(thread);
            return Outcome_::Go;
        }

    case ForEachObjectGetId: {
        U32 objectId = 0xFFFFFFFF;
        for (std::size_t k = thread.frames.size(); k-- > 0;) {
            const EasyScriptFrame& loop = thread.frames[k];
            if (!loop.list)
                continue;
            if (loop.counter >= 1 && U64(loop.counter) <= loop.list->size())
                objectId = (*loop.list)[std::size_t(loop.counter - 1)];
            break;
        }
        result_.SetResultObjectId(objectId);
        Finish_(thread, &result_);
        return Outcome_::Go;
    }

    case ConstantInt:
        result_.SetResultInt(node.entry.literals.empty() ? 0 : S64(node.entry.literals[0]));
        Finish_(thread, &result_);
        return Outcome_::Go;

    case ConstantFlo:
        result_.SetResultFlo(node.entry.literals.empty() ? 0.0 : std::bit_cast<F64>(node.entry.literals[0]));
        Finish_(thread, &result_);
        return Outcome_::Go;

    case ConstantLucid:
    case ConstantText: {
        std::string text;
        if (!ReadPackedText(node.entry.literals, 0, text))
            text.clear();
        if (node.entry.literals.size() > CostlyLiteralWords)
            StepsToCheck = 1;
        if (f.operation == ConstantText)
            result_.SetResultText(text);
        else
            result_.SetResultLucid(LucidOfText(text));
        Finish_(thread, &result_);
        return Outcome_::Go;
    }

    case ConstantArray:
        if (!nextArgument())
            Finish_(thread, &packet);
        return Outcome_::Go;

    case Call:
    case CostlyCall:
    default:
        if (nextArgument())
            return Outcome_::Go;
        if (f.operation == CostlyCall) {
            // Looked at before as well, so that an object's pass counts the whole step.
            if (pass_ != 0) {
                CheckClock_();
                if (passStepsLeft_ == 0)
                    return Outcome_::Yield; // called in the next pass, with the same arguments
            }
            StepsToCheck = 1;
        }
        Call_(f);
        Finish_(thread, &result_);
        return Outcome_::Go;
    }
}
