#pragma once
// A loaded compiled script with the threads that execute it. Each call of Run is one pass: every
// thread steps until it waits or ends. Threads are records stepped in turn on the caller's
// thread, never system threads. Callers hold a runner through an Sx; main thread only.
//
// A hostile script cannot hold the caller: every thread has a step budget per pass and the pass
// as a whole has one. What a script computes hangs on its steps alone, with two exceptions:
// - An object's pass (Run) is one of a tick's passes. The wall time the tick's passes spend
//   stepping is guarded; past the guard the tick's passes end, and the next tick goes on with the
//   runners that had no pass yet while the others sit it out (a guard far beyond a sane tick).
// - A pass ends while the program is asked to close: its rest is no longer needed.
// A script given one pass alone (RunOnce: start, stop, entry and exit scripts) is bounded by the
// step budgets only; the program shows loading frames while it runs.

#include "Main/Types/CValuePacket.h"
#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EasyScriptNode.h"

#include <memory>
#include <vector>

// One node being evaluated.
struct EasyScriptFrame
{
    const EasyScriptNode* node = nullptr;
    U08 operation = 0; // how the runner steps the node, from its function id
    // The argument packet, opened with the category and index of the node's function; it
    // collects the values of the children evaluated so far.
    std::unique_ptr<CValuePacket> packet;
    S32 childIndex = 0; // the next child to evaluate
    S32 state = 0;      // step of the node's own state machine
    S32 counter = 0;    // waits, repeats and object loops
    // The object ids of a running object loop, else null.
    std::unique_ptr<std::vector<U32>> list;
};

struct EasyScriptThread
{
    std::vector<EasyScriptFrame> frames; // the last one is on top
    // The thread whose simultaneous block started this one; it outlives this thread.
    EasyScriptThread* parent = nullptr;
    // Threads started by this thread's running simultaneous block that have not ended.
    S32 pending = 0;
    BIT endCounted = false;
    U32 stepsLeft = 0; // of this pass
};

class CEasyScriptRunner
{
public:
    // Node steps one thread may take in one pass, and all threads together.
    static constexpr U32 StepsPerThread = 16000000;
    static constexpr U32 StepsPerPass = 64000000;
    // Frames alive at once over all threads; each holds a 4096-byte packet.
    static constexpr U32 MaxFrames = 16384;
    // The tick guard unless the settings say otherwise, in milliseconds.
    static constexpr U32 DefaultTickMilliseconds = 1000;
    // Steps of all runners between two looks at the clock and at the close request; a step that
    // may take long (a file written or read, a level reset, a sound loaded or fed, a surface
    // made, a large constant unpacked) is followed by a look at once, and in an object's pass
    // the calls among them are also preceded by one.
    static constexpr U32 StepsPerClockCheck = 1024;

    CEasyScriptRunner() = default;
    CEasyScriptRunner(const CEasyScriptRunner&) = delete;
    CEasyScriptRunner& operator=(const CEasyScriptRunner&) = delete;
    ~CEasyScriptRunner() = default;

    // Parses the script (node words in pre-order, constants' literal words) and starts one
    // thread on the root. A malformed script leaves the runner empty, with no thread, logs one
    // line and returns false.
    BIT Load(const std::vector<U64>& words, const std::vector<U64>& literals);

    // One pass over all threads, an object's pass of the tick under way; returns 0.
    S32 Run();
    // The one pass of a script that gets no other: threads end where they wait, and a spent step
    // budget drops the rest. Loading frames show while it runs; a close request ends it.
    S32 RunOnce();

    // Lowers or raises the two step budgets (tests and fuzzing keep them small).
    void SetStepBudgets(U32 perThread, U32 perPass)
    {
        stepsPerThread_ = perThread;
        stepsPerPass_ = perPass;
    }

    // The wall time a tick's passes may spend stepping (0: no guard, as at start), and what says
    // that the program is asked to close (none: never). Main thread.
    static void SetTickGuard(U32 milliseconds);
    static U32 TickGuard();
    static void SetCloseQuery(BIT (*closeRequested)());
    // Time the main thread spent in a modal box since the last look at the clock: a person
    // reading an error is no stepping, so it is left out of the tick's time.
    static void LeaveUncounted(S64 nanoseconds);
    // Ends the tick. A tick whose passes ran past the guard leaves its rest to the next one: there
    // the runners that had their pass sit out until every other one has had its own.
    static void EndTick();
    // At a game's start: the lines for spent steps and a cut tick are said afresh (each once
    // until then), and no cut tick is being gone on with.
    static void ResetLog();

    const EasyScriptNode& GetRoot() const { return root_; }
    U32 GetThreadCount() const { return U32(threads_.size()); }
    const EasyScriptThread& GetThread(U32 i) const { return *threads_[i]; }

private:
    enum class Outcome_ { Go, Yield };

    BIT MakeThread_(const EasyScriptNode& node, EasyScriptThread* parent);
    // Puts a frame for the node on top of the thread; false when the frame limit is reached.
    BIT Push_(EasyScriptThread& thread, const EasyScriptNode& node);
    // Pushes child i of the top frame's node and goes on with it; a child the node does not
    // have, or no room for its frame, ends the node instead.
    void PushChild_(EasyScriptThread& thread, U32 i);
    // Removes the top frame; with values, appends them to the frame below first.
    void Finish_(EasyScriptThread& thread, const CValuePacket* values = nullptr);
    void StepThread_(EasyScriptThread& thread);
    Outcome_ StepOnce_(EasyScriptThread& thread);
    // Calls the top frame's function with its packet into result_.
    void Call_(EasyScriptFrame& frame);
    void LogOnce_(BIT& logged, const char* text);
    // The line for a spent step budget, unless the pass was cut.
    void LogSpent_();
    void Pass_();
    // Every StepsPerClockCheck steps and around a long step: shows a loading frame when one is
    // due, ends the pass while a close is asked for, and in an object's pass counts the time
    // stepped and ends every pass of the tick past the guard.
    void CheckClock_();

    EasyScriptNode root_{1};
    std::vector<std::unique_ptr<EasyScriptThread>> threads_;
    // Argument packets of finished frames, handed to the next frames made.
    std::vector<std::unique_ptr<CValuePacket>> spare_;
    CValuePacket result_; // the result of the node being finished
    U32 frames_ = 0;      // alive over all threads
    U32 passStepsLeft_ = 0;
    BIT passCut_ = false; // this pass ended for the tick guard or a close request, not its steps
    BIT once_ = false;    // the pass under way is the script's one pass
    U64 pass_ = 0;        // the serial of the object's pass under way, 0 outside one
    U64 round_ = 0;       // the round of ticks in which the runner last had an object's pass
    U32 stepsPerThread_ = StepsPerThread;
    U32 stepsPerPass_ = StepsPerPass;
    BIT framesLogged_ = false;
};
