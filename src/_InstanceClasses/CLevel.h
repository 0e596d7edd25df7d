#pragma once
// The loaded form of one level file and the owner of everything in it: the layer list (every
// layer in file order, objects included; a layer's id is its index there), the sorted working
// lists that entry builds, the paths, the camera, the tick counters, the fade, the scripts, the
// music, the events and the variables. Made by the level file reader with the counted allocator,
// held through Sx<BLevel> by the registry and the runtime.
// Threads: the main thread. While it waits, the walk pool's workers run three walks of the tick in
// runs of entries: the activation step's check of the kept order and its first walk
// (OrderStillKept_, TakeActivationEntries_), the collision stage's snapshot (CollisionStage), and
// pass 1's long stretches of objects that only move (MoveInRuns_; it reads the level's paths).
// Each run reads the lists, writes only its own entries' records and objects, and makes no Sx
// handle; nothing else of the level is touched off the main thread.

#include "Fwk/LUCID.h"
#include "Main/Engine/Audio/CAudio.h"
#include "Main/Types/DirtPile.h"
#include "Fwk/GameMemoryBudget.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"
#include "_DataClasses/IGameData.h"
#include "_DataClasses/SpeedRule.h"
#include "_DataClasses/VariableDeclaration.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/CLevelPath.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"
#include "_InstanceClasses/CollisionSegment.h"
#include "_InstanceClasses/CollisionStage.h"
#include "_InstanceClasses/LayerLists.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct BITMAP;
class BLevelObject;
class FrameCull;
struct ObjectDrawRecord;
struct DrawBlockMarks;
class CConfigManager;
class DGameSettings;
class IQtmlTag;
class UList;

// The music calls entering, leaving and resetting a level make; the audio system's by default.
class ILevelMusic
{
public:
    virtual ~ILevelMusic() = default;
    virtual MUSIC Load(QGEID collection, U32 track) = 0;
    virtual void Play(MUSIC music, U32 mode) = 0;
    virtual void Stop(MUSIC music, U32 ticks) = 0;
    virtual void UnLoad(MUSIC music) = 0;
};
// Null restores the audio system's calls.
void SetLevelMusic(ILevelMusic* music);
// The store of the current save slot, in which levels keep their saved state; null for none,
// which stores and loads nothing.
void SetLevelSaveSlot(CConfigManager* store);
// The game's settings, which give the screen size (256 x 224 without) and the music collection.
void SetLevelGameSettings(const DGameSettings* settings);

// The link of a level to an editing front end, which this system does not contain: the front end
// supplies the class.
class DLevelAttachment
{
public:
    virtual ~DLevelAttachment() = default;
    // The handle of the level's own loaded data entry.
    virtual QGEID GetDataId() = 0;
    // Told after every change the layer list makes to the level.
    virtual void LevelChanged() = 0;
};

// The tags of the level editor: the list view the layer list is bound to and the two scroll bars
// whose "pos" holds the editor's scroll positions. Empty until an editing front end sets them.
void SetLevelEditorTags(const Sx<IQtmlTag>& layerList, const Sx<IQtmlTag>& firstScroll, const Sx<IQtmlTag>& secondScroll);
void ReleaseLevelEditorTags();

// A compiled script as the level file gives it: the script words and the second list.
struct LevelScript
{
    std::vector<U64> words;
    std::vector<U64> data;
};

class BLevel : public IGameData
{
public:
    // The editor images, loaded on first use from the program folder or else the GUI archive.
    enum EditorImage : U32
    {
        ClipboardImage = 0,
        PathEditImage = 1,
        PathErrorImage = 2,
    };
    static constexpr U32 EditorImageCount = 3;
    static constexpr S32 Unset = S32(0x80000000u);
    // Bitmaps of the editing renders larger than this on a side, or than this in pixels, are
    // refused: their sizes come from file coordinates.
    static constexpr S64 RenderMaxSide = 16384;
    static constexpr S64 RenderMaxPixels = S64(1) << 26;
    static constexpr U32 TransparentColour = 0x00FF00FFu;

    BLevel();
    // Leaves a level that is still entered; tells every layer that it goes (closed when the level
    // has been entered, else discarded), then releases everything in the reverse order of the
    // members.
    ~BLevel() override;
    BLevel(const BLevel&) = delete;

    // While one lives, a level's teardown tells its layers as ever (their engines' destroyed
    // messages included) but leaves the engines' blocks and the handles that hold its objects to
    // FreeLeftObjects, which frees them in the order the teardown would: the stop of a game shows
    // the games list first and frees a slice a frame after it. Nothing a game sees changes, as
    // every layer has been told before. What the level's copies took of the budget stays taken
    // until the last of them goes.
    class DeferObjectFrees
    {
    public:
        DeferObjectFrees();
        ~DeferObjectFrees();
        DeferObjectFrees(const DeferObjectFrees&) = delete;
        DeferObjectFrees& operator=(const DeferObjectFrees&) = delete;
    };
    // Frees up to `most` of the blocks and handles left by deferred teardowns, oldest first; true
    // while some are left.
    static BIT FreeLeftObjects(std::size_t most);
    // How many blocks and handles are left.
    static std::size_t LeftToFree();
    BLevel& operator=(const BLevel&) = delete;

    // The layer list. AddLayer only appends: the reader adds a layer before the layer reads its
    // chunk; the owning level and the working lists are set at entry.
    void AddLayer(const Sx<ILevelLayer>& layer) { layers.push_back(layer); }
    U32 GetLayerCount() const { return U32(layers.size()); }
    // Empty for an index not below the count.
    Sx<ILevelLayer> GetLayer(U32 index) const { return index < layers.size() ? layers[index] : Sx<ILevelLayer>(); }
    void ClearLayers() { layers.clear(); }

    // Header values 1 and 2: a new value with a live dirt pile marks the whole plane dirty and
    // asks for a full redraw. Width and height are only stored.
    void SetHeaderField1(U32 value);
    void SetHeaderField2(U32 value);
    void SetWidth(U32 value) { width = value; }
    void SetHeight(U32 value) { height = value; }
    U32 GetHeaderField1() const { return headerField1; }
    U32 GetHeaderField2() const { return headerField2; }
    U32 GetWidth() const { return width; }
    U32 GetHeight() const { return height; }

    // The paths in file order; an emptied place (PurgeUnusedPaths) holds null.
    U32 GetPathCount() const { return U32(paths.size()); }
    BLevelPath* GetPath(U32 index) const { return index < paths.size() ? paths[index].get() : nullptr; }
    // Appends a new empty path owned by the level.
    BLevelPath& AddPath();

    // The variable whose name equals the name exactly, by binary search over the names in
    // ascending unsigned byte order (the order the file stores them in); null when absent. The
    // address stays valid for the life of the level.
    VariableDeclaration* FindVariable(std::string_view name);
    // The event's number (its place in the event-name list), or -1.
    S32 FindFlagIndex(std::string_view name) const;

    // Places every shape segment of the physics map in its cell, in level coordinates, and links
    // each with the segments of the nine cells around its own: end links of walls, corner flags,
    // crossings and joins. Once per entry; nothing without a physics map.
    void BuildCollisionGraph();

    // Prepares a loaded level for play: camera and counters, the working lists, every layer
    // started and its startup copy taken, the activation step, the segment graph, the entry
    // script for one step, the music, and the saved state of the save slot. A level object is
    // entered once: a second call changes nothing and answers false.
    BIT Enter();
    // Stores the saved state, stops the music, runs the exit script for one step and calls every
    // layer's exit hook.
    void Exit();
    // Puts an entered level back to its startup state without reloading the file.
    void Reset();
    BIT IsEntered() const { return entered_; }
    // The phantom flags of the objects (one bit per layer) and the saved variables, in the save
    // slot's section named by the level file's LUCID.
    void StorePhantoms();
    void LoadPhantoms();
    // Once per tick: wakes the objects whose startup position lies in the activation region and
    // puts to sleep those outside the deactivation region, by groups; parks and resets the ones
    // that fell asleep; clears the per-tick event words and the level's event bits.
    void UpdateActivation() { UpdateActivation_(false); }

    // One logic tick: the state drawing interpolates from is saved, the activation step runs, the
    // camera eases towards its target, and three passes visit the awake objects and the other
    // layers in id order with the collision stage after the first; then the tick and the fade
    // are counted. Only on an entered level.
    void Update();
    // The first step of Update: the camera and every visited layer keep their current position
    // as the previous one. (Update itself saves the awake objects' positions in the activation
    // step's first walk.)
    void BeginTick();
    // Starts a fade over the given number of ticks; each call turns the direction round.
    void Fade(U64 ticks);
    // Queues one display frame: every layer in id order with the view interpolated by the frame
    // fraction t (0 the previous tick, 1 the current one), the debugger's markers and the fade.
    void Draw(F64 t);
    // Tests one awake object against every other awake object whose collisions are enabled,
    // with their boxes swept over this tick, and notifies it of each one it runs into.
    void TestObjectCollisions(Sx<BLevelObject> object);
    // The tick's collision stage: every awake object whose collisions are enabled, in id order,
    // tested as TestObjectCollisions does, with the pairs that can meet found once for all.
    void RunCollisionStage();

    // Object queries over the awake objects. An object's id is its place in the layer list.
    // The awake object nearest to a point among the neighbours of the point in the x and y
    // orders, the point being the given object's position unless the id is -1; -1 for none. An
    // object standing exactly on the point counts as far away.
    S32 FindObject(S32 objectId, F64 px, F64 py, U64 flags);
    // The awake objects inside the rectangle, bounds included, in ascending y; qgeid (-1 none)
    // asks for that engine in the second slot, a non-empty name for that name exactly.
    std::vector<U32> FindObjectsInArea(S32 objectId, F64 left, F64 top, F64 right, F64 bottom, S32 qgeid,
                                       const std::string& name);
    // The same within a radius of (x, y), the distance measured as FindObject does.
    std::vector<U32> FindObjectsInRadius(S32 objectId, F64 x, F64 y, F64 radius, S32 qgeid, const std::string& name,
                                         U64 flags);
    // The awake objects of that name, in ascending x.
    std::vector<U32> FindActiveObjectsByName(const std::string& name) const;
    // Appends a new object to the layer list with its place as its id and puts it in the three
    // awake lists where sorting them again would: after every entry of a key not above its own.
    // It is not started.
    void AddObject(const Sx<ILevelLayer>& object);

    // Where a wanted move of the object to (x, y) takes it against the physics map and the
    // platform objects: {first hit x, y, reached x, y}. The object slides along what it hits; its
    // contact segment is kept and the segments' touch, stay and leave events are raised on the
    // current object. An object still at its startup position is first put on its cell's floor.
    // A non-finite target is no move.
    std::array<F64, 4> PhysicsMoveToPoint(Sx<BLevelObject> object, F64 x, F64 y);
    // The walk along the segment graph from the first hit towards the wanted end of the move;
    // writes the reached point into reached.
    void SlideAlongSurface(SSegmentHit& reached, const CSegment& move, const SegmentCrossing& hit);
    // Sets event bit n of the current object; -1, numbers past 255 and no current object change
    // nothing.
    void RaiseCurrentObjectEvent(U32 n);

    // The awake objects in id order, which the tick's passes walk. Every change of the list goes
    // through ChangeActiveById, which counts it: passes 2 and 3 and the collision stage trust what
    // pass 1 noted of the list only while the count stands. Take it anew for each change.
    const LayerList& ActiveById() const { return activeById_; }
    LayerList& ChangeActiveById() { return activeById_.Change(); }
    // Whether the walks check their notes against the live list whenever they trust them, and
    // stop the program on a note that no longer holds (a change nobody counted): on in a debug
    // build, and the level suites turn it on.
#ifdef NDEBUG
    static inline BIT checkWalkNotes = false;
#else
    static inline BIT checkWalkNotes = true;
#endif
    // Whether the drawing takes the objects it can leave out from their draw records while pass
    // 1's notes hold; off in tests, the former walk that asks every object.
    static inline BIT drawFromRecords_ = true;
    // How many blocks of objects the drawings have passed by in one test each.
    static U64 DrawBlocksPassed() { return drawBlocksPassed_; }
    // The fewest objects in a row that only move (noted quiet for pass 1) that pass 1 moves in
    // runs on the walk pool's threads; tests lower it.
    static inline std::size_t movesInRunsFrom = 16384;

    // Makes this level the runtime's current level (see currentLevel).
    void MakeCurrent();

    // Counts the objects that follow each path and empties the places of the paths none uses;
    // the list keeps its length, so the remaining paths keep their indices.
    void PurgeUnusedPaths();

    // Editing-edition operations; nothing in the running game calls them.
    // A new level: one base backing layer, the pause level and the speed rules of the game.
    void ResetToDefault(const DGameSettings& settings);
    // Copies of the marked layers, in list order.
    LayerList CopyMarkedLayers() const;
    // The layers drawn into a new 32-bit bitmap one pixel larger all round than their rectangles;
    // 32 x 32 transparent for none; null when the size is refused. The caller owns the bitmap.
    static BITMAP* RenderLayers(const LayerList& list);
    // The floating tile block, else the floating physics block, into a new bitmap; 32 x 32
    // transparent for neither; null when the size is refused. The caller owns the bitmap.
    BITMAP* RenderMapBlock() const;
    // One of the editor images, loaded on its first use; null when it cannot be loaded.
    BITMAP* GetEditorImage(EditorImage which);
    // Lifts the selected cells of the edited map into a new floating block (replacing the old
    // one uncommitted): the block keeps them, cropped to their box, and the map keeps empty
    // cells there, cropped to what is left. False, with no block, when no cell was selected.
    BIT LiftTileSelection();
    BIT LiftPhysicsSelection();
    // Merges the floating block into the edited map; with drop, the block goes.
    void CommitTileBlock(BIT drop);
    void CommitPhysicsBlock(BIT drop);
    static constexpr U32 TileBlockColour = 0x7F0000FF;
    static constexpr U32 PhysicsBlockColour = 0x7F003D21;

    // The editor's layer list: the root's data slot 0 holds the level, child i is the row of layer
    // i with the row number and the name as texts, the layer and the level in data slots 0 and 1,
    // the packed property word as state, the draw operation as choice and the draw colour.
    // Attaches the level to the editor: binds the list to the layer list tag with the callbacks
    // and restores the scroll positions the level kept.
    void EnterEditor();
    // Detaches it: releases the list view and keeps the scroll positions, in the level and in the
    // settings under "LevelScroll".
    void LeaveEditor();
    // Appends the layer, marked, with a new row, shown selected.
    void AddEditorLayer(const Sx<ILevelLayer>& layer, const std::string& name);
    // Removes the marked layers and their rows; the layers in their former order.
    LayerList CutMarkedLayers();
    // The list view's callbacks: the rows were reordered (the root), a row was made as a copy, a
    // row is going (its position; bit 31 skips the edited maps), and a row's change handler.
    static void OnLayerRowsReordered(Sx<UList>& list, U32 unused);
    static void OnLayerRowCopied(Sx<UList>& row, U32 unused);
    static void OnLayerRowRemoved(Sx<UList>& row, U32 index);
    static void OnLayerRowChanged(Sx<UList>& row, U32 unused);
    // "#" and the position in five places.
    static std::string LayerRowNumber(U32 position);
    // The packed property word of a layer's row.
    static U32 LayerRowWord(const ILevelLayer& layer);
    // Marks the whole plane dirty when the level's dirt pile is live.
    void MarkAllDirty();

    // Members, in declaration order; their meanings and uses are in the level's entry, tick,
    // drawing and editing code.
    U08 editorActive = 1;
    Sx<DLevelAttachment> editorLink;
    Sx<DirtPile> dirtPile;
    LayerList layers;
    std::vector<std::unique_ptr<BLevelPath>> paths;
    LayerList activeByX;
    LayerList activeByY;
    LayerList objectsByStartX;
    LayerList objectsByStartY;
    LayerList allObjects;
    LayerList otherLayers;
    LayerList respawnWaitList;
    std::array<LayerList, 16> groupLists;
    std::array<S32, 4> activationMargin{};   // left, top, right, bottom
    std::array<S32, 4> deactivationMargin{}; // left, top, right, bottom
    S32 screenWidth = 0;
    S32 screenHeight = 0;
    F64 cameraX = 0.0;
    F64 previousCameraX = 0.0;
    F64 cameraTargetX = 0.0;
    F64 cameraY = 0.0;
    F64 previousCameraY = 0.0;
    F64 cameraTargetY = 0.0;
    S32 followedObject = -1;
    S32 cameraOffsetX = 0;
    S32 cameraOffsetY = 0;
    U32 cameraMode = 0;
    LayerRadixSorter radixSorter;
    std::array<U32, 2> searchParameters{};
    U64 frameCounter = 0;
    U64 fadeRemaining = 0;
    U64 fadeTotal = 1;
    U08 fadeDirection = 1;
    U64 queryStamp = 0;
    Sx<CEasyScriptRunner> entryRunner;
    Sx<CEasyScriptRunner> exitRunner;
    Sx<BLevelPhysMap> physicsMap;
    F64 segmentSpacing = 10.0;
    std::vector<SegmentCrossing> moveHits;
    U64 walkCounter = 0;
    U32 headerField1 = 0;
    U32 headerField2 = 0;
    U32 width = 512;
    U32 height = 512;
    S32 redrawState = 3;
    Sx<UList> layerList;
    std::array<S32, 4> mapSelection{Unset, Unset, Unset, Unset};
    std::array<S32, 2> editorScroll{Unset, Unset};
    Sx<BLevelTileMap> editedTileMap;
    Sx<BLevelTileMap> tileBlock;
    Sx<BLevelPhysMap> editedPhysMap;
    Sx<BLevelPhysMap> physBlock;
    LUCID secondaryLevel{};
    LevelScript entryScript;
    LevelScript exitScript;
    std::vector<SpeedRule> physicsParameters;
    S32 musicNumber = -1;
    U32 musicPlayMode = 1;
    F64 levelValueA = 0.0;
    F64 levelValueB = 0.0;
    F64 cameraSmoothing = 11.11;
    std::vector<std::string> flagNames;
    std::vector<U32> flagBits;
    std::vector<VariableDeclaration> variables;
    MUSIC musicHandle = MUSIC(-1);
    // What the objects made at run time and the objects' messages hold of the game's memory
    // budget; given back with the level.
    GameMemoryBudget::Reservation madeMemory;

private:
    CountedLayerList activeById_;
    // Visits every entry of activeById_ and otherLayers once, merged by ascending id (unsigned,
    // the other layer first on equal ids); the lengths are read before every step. Without Hold
    // it is the position save's walk, hinted for that. With Hold,
    // each layer is held through its visit, which may take it out of its list. An object quiet for
    // engine message Quiet (non-zero; for message 7 also without a script) is made current
    // instead of visited, or with VisitQuiet visited unheld (its visit then runs no engine's or
    // script's code).
    template <BIT Hold = true, U08 Quiet = 0, BIT VisitQuiet = false, class Visit>
    void VisitInIdOrder_(Visit&& visit);
    // Its phases, sharing one IdWalk_: pass 1 renews the notes that no longer hold; the later
    // walks go by the notes while they are trusted (true once every entry is visited), then step
    // entry by entry; at its end pass 1 accounts its notes.
    struct IdWalk_;
    // What the drawing leaves out between two objects it draws, in walk order: an object, or
    // (object null) the entries [from, to) of activeById_, whose notes name their objects.
    struct LeftOut_
    {
        BLevelObject* object;
        std::size_t from, to;
    };
    // The drawing's first phase: while the notes hold, runs of objects whose records tell that
    // their drawing queues nothing are left out (appended to leftOut) without reading them, whole
    // blocks of them by their bounds; the others are stepped to as the walk steps. Returns with
    // the walk where the notes stopped holding, or at its end.
    template <class Visit>
    void DrawFromRecords_(IdWalk_& walk, Visit& visit, std::vector<LeftOut_>& leftOut, FrameCull& cull, F64 viewX,
                          F64 viewY, F64 t);
    // The drawing's blocks: DrawBlock entries of activeById_ from a multiple of DrawBlock, the
    // last block only when full. A block's bounds, read from its records while they hold, say
    // that every record of it is kept and noted quiet for message 9, its last noted id, and for
    // each animation its records show (at most DrawParts) the span of their positions; a block
    // any record of which says otherwise is not usable, and its entries are asked one by one.
    static constexpr std::size_t DrawBlock = 64, DrawParts = 4;
    struct DrawPart_
    {
        std::array<F64, 4> span;
        const DAnimation* animation;
        const S32* animationCount;
        BIT animationCounted;
    };
    struct DrawBounds_
    {
        std::array<DrawPart_, DrawParts> parts;
        U32 partCount;
        U32 lastId;
        BIT usable;
        BIT operator==(const DrawBounds_& other) const;
    };
    DrawBounds_ BoundsOf_(std::size_t block) const;
    // The bounds of block b, read again if its mark is set; the block's records are then told
    // to mark it.
    const DrawBounds_& BlockBounds_(DrawBlockMarks& marks, std::size_t b);
    // Marks the block of entry i, as every change of its note does.
    void MarkDrawEntry_(std::size_t i);
    void RenewNotes_();
    BIT NotesTrusted_() const;
    template <U08 Quiet, class Visit>
    BIT VisitByNotes_(IdWalk_& walk, Visit& visit);
    // The first noted entry in [from, end) whose id is not below key; end for none.
    std::size_t NotedBelow_(std::size_t from, std::size_t end, U32 key) const;
    // Entry k's note may be read: notes in use and the entry still the noted layer.
    BIT Noted_(const IdWalk_& walk, std::size_t k) const;
    template <U08 Quiet>
    BIT NotedQuiet_(std::size_t k) const { return (seen_[k].quiet >> Quiet & 1) != 0; }
    // The object entry k's note names.
    BLevelObject* NotedObject_(std::size_t k) const;
    // One entry of either list: the position save's, the moving objects' of pass 1, a quiet one
    // passed by from its note or by asking it, or a visit held through.
    template <BIT Hold, U08 Quiet, BIT VisitQuiet, class Visit>
    void StepInIdOrder_(IdWalk_& walk, Visit& visit);
    void MoveNotedObject_(IdWalk_& walk);
    // Pass 1 of the objects that only move from the walk's entry on, up to the next entry that is
    // not one or the next other layer, when there are at least movesInRunsFrom of them: moved in
    // runs on the walk pool, those whose movement reads another object on this thread in their
    // place. False, and nothing moved, for a shorter stretch.
    BIT MoveNotedRun_(IdWalk_& walk, U64 otherKey);
    void MoveInRuns_(std::size_t from, std::size_t end);
    template <U08 Quiet>
    BIT PassNotedQuiet_(IdWalk_& walk);
    template <BIT Notes, U08 Quiet, BIT VisitQuiet, class Visit>
    BIT PassQuiet_(IdWalk_& walk, Visit& visit);
    void NoteEntry_(IdWalk_& walk);
    void FinishNotes_(const IdWalk_& walk);
    void UpdateCameraTarget_();
    template <class Use>
    void WithCollisionStage_(Use&& use);
    // The area and radius queries: the objects of both key ranges that pass the test and filters.
    // The current object through its id, checked against the layer list; null for none.
    BLevelObject* CurrentObject_() const;
    template <class Accept>
    std::vector<U32> FindInRanges_(F64 left, F64 top, F64 right, F64 bottom, S32 qgeid, const std::string& name,
                                   Accept&& accept);
    void SetHeaderValue_(U32& field, U32 value);
    // AddObject's entry of the object into activeByX, activeByY and the awake id list.
    void JoinAwakeLists_(const Sx<ILevelLayer>& object);
    // The objects' key writes and the id list's changes when the last join left the three awake
    // lists in the order of their keys, the object it joined and its places in the lists (x, y,
    // id): while both counts stand, the next join places by halving.
    U64 joinedKeyWrites_ = 0, joinedIdChanges_ = 0;
    const BLevelObject* joinedLast_ = nullptr;
    std::array<std::size_t, 3> joinedAt_{};
    static void RunOnce_(const LevelScript& script, Sx<CEasyScriptRunner>& runner);
    void StartMusic_();
    void StopMusic_();
    // The active-list, sleep and payload rules of entry for object i.
    void ApplyObjectRules_(U32 i);
    // The activation step puts the layer to sleep and notes it when that changed its state.
    void SetAsleep_(ILevelLayer& layer);
    std::string SaveSection_() const;

    std::array<BITMAP*, EditorImageCount> editorImages_{};
    std::array<BIT, EditorImageCount> editorImageTried_{};
    BIT entered_ = false;
    BIT enteredOnce_ = false;
    // The collision stage's state, kept between ticks; a stage run from inside one (a message
    // that ticks the level) uses its own.
    CollisionStage collisionStage_;
    BIT collisionStageBusy_ = false;
    // What pass 1 saw of each entry of activeById_: the layer, its id and quiet word, whose bit of
    // message 7 is kept only for an object of this level without a script runner. A note holds
    // while the entry is the same layer and no object was made, copied, freed or given another
    // id, engine, script runner or level since (BLevelObject::IdOrEngineChanges).
    struct SeenObject_
    {
        const ILevelLayer* layer;
        U32 id;
        U32 quiet;
    };
    std::vector<SeenObject_> seen_;
    // The entries pass 1 found to be level objects (null for the other layers), and their draw
    // records.
    std::vector<const ILevelLayer*> seenObjects_;
    std::vector<const ObjectDrawRecord*> seenDraws_;
    U64 seenChanges_ = 0;
    void Note_(std::size_t i, ILevelLayer& layer);
    SeenObject_ NoteOf_(ILevelLayer& layer) const;
    // With checkWalkNotes: stops the program unless every note of an entry that still holds its
    // layer says what the layer would answer now; with whole, also unless every note still names
    // its entry's layer.
    void CheckNotes_(BIT whole) const;
    [[noreturn]] static void StaleNote_(const char* what, std::size_t entry);
    // Whether the last pass 1 noted every entry, in ascending id order, while neither that count,
    // the list's length nor IdOrEngineChanges moved; then the count it saw. While all of that
    // stands, the later walks visit only the entries notedVisits_ names.
    BIT notesWhole_ = false;
    U64 notesListChanges_ = 0;
    // What seen_ holds, while notesAccounted_: whether its ids ascend, and the places of the notes
    // not quiet for messages 8 and 13.
    BIT notesAccounted_ = false;
    BIT notesAscending_ = false;
    std::array<std::vector<std::size_t>, 2> notedVisits_;
    // The activation step's sort keys of the x, y and id lists, taken in its walks, and the
    // layers it put to sleep after their keys were taken; kept to spare the allocations.
    std::array<std::vector<U64>, 3> positionKeys_;
    std::vector<ILevelLayer*> sleptNow_;
    // The drawing's run of objects left out since the last one it drew; kept to spare the
    // allocations.
    std::vector<LeftOut_> leftOutDraws_;
    // The drawing's marks (taken at its first use from a store that never frees them, given back
    // with the level) and bounds of each block.
    class HeldDrawMarks_
    {
    public:
        HeldDrawMarks_() = default;
        HeldDrawMarks_(const HeldDrawMarks_&) = delete;
        HeldDrawMarks_& operator=(const HeldDrawMarks_&) = delete;
        ~HeldDrawMarks_();
        DrawBlockMarks& Get();
        DrawBlockMarks* IfHeld() const { return marks_; }

    private:
        DrawBlockMarks* marks_ = nullptr;
    };
    HeldDrawMarks_ drawMarks_;
    std::vector<DrawBounds_> drawBounds_;
    static inline U64 drawBlocksPassed_ = 0;
    // MoveInRuns_'s word for each entry: whether it moves alone, then what its move wrote.
    std::vector<U08> moveWords_;

    // What the activation step keeps of the order it left, so that while the three awake lists
    // hold the same layers in the same places (every list change between steps shows there), the
    // next step reads each object once, in id order, instead of once in each list's order:
    // keptIds_ the id list's layers, keptPlace_[0] and [1] the id-list place of each entry of the
    // x and y lists. Kept only for lists of distinct objects, after sorts whose moves are known.
    BIT orderKept_ = false;
    std::vector<const ILevelLayer*> keptIds_;
    // The x and y lists' layers, as keptIds_ and keptPlace_ give them, for the check in order.
    std::array<std::vector<const ILevelLayer*>, 2> keptInPlace_;
    std::array<std::vector<U32>, 2> keptPlace_;
    // The step's record of each id-list entry: what decides its sleep (the walk puts the position
    // keys in place; the id key follows from the id in idWords_).
    std::vector<U08> activationFlags_;
    // Work space of the step: each id-list entry's place in the x and y lists, the sorts' moves,
    // whether each id-list entry is awake before and after the id sort.
    std::array<std::vector<U32>, 2> placeOfId_, newKeptPlace_;
    BIT placeOfIdKnown_ = false;
    std::array<std::vector<U32>, 3> sortMoves_;
    std::vector<U08> awakeAt_, awakeSorted_;
    std::vector<U32> newPlace_;
    // Each id-list entry's id and own group, as the step's walks found them (before the id sort),
    // and those of the list the step left, in its order: while no object's id, group or engines
    // changed since (BLevelObject::IdOrEngineChanges), the next step's first walk takes them from
    // here and reads only the position and the flag word of each object.
    struct IdWords_
    {
        U32 id;
        S32 group;
    };
    std::vector<IdWords_> idWords_, keptIdWords_, newKeptIdWords_;
    BIT idWordsKept_ = false;
    U64 idWordsChanges_ = 0;
    // The members of the group lists, sorted: the group step may put them to sleep whatever their
    // own group now is.
    std::vector<const ILevelLayer*> groupMembers_;
    // The kept order still describes the x, y and id lists. Its runs go on the walk pool's
    // workers: they only read the lists and the kept order.
    BIT OrderStillKept_() const;
    // The step's first walk with the kept order: each entry's record, the sleeping by position,
    // and the event words of those that stay awake whatever the groups do.
    // With savePositions, each entry's position is saved first (SavePrevious).
    // Only while OrderStillKept_(). Its runs go on the walk pool's workers: each writes only its
    // entries' objects, records and key places.
    void TakeActivationEntries_(U32 xFirst, U32 xEnd, U32 yFirst, U32 yEnd, BIT savePositions);
    // The activation step; with savePositions, the awake objects' positions are saved at its
    // first walk over them (saving reads and writes nothing else, and nothing before that walk
    // reads a previous position). Its phases, in order, share one ActivationStep_.
    void UpdateActivation_(BIT savePositions);
    struct ActivationStep_;
    // The waiting objects whose position left the activation region leave the wait list.
    void LeaveWaitList_(const ActivationStep_& step);
    // The asleep objects whose startup position lies in the activation region wake, with their
    // groups.
    void WakeInRange_(ActivationStep_& step);
    // The awake objects outside the deactivation region sleep, their keys taken by the same walk.
    void SleepByPosition_(ActivationStep_& step);
    // A group whose first member is awake sleeps when none of its members is inside.
    void SleepByGroup_(ActivationStep_& step);
    // The position keys of the layers put to sleep after their keys were taken.
    void RetakeSleptKeys_(const ActivationStep_& step);
    // The woken join the three lists; the x and y lists are sorted.
    void SortPositionLists_(ActivationStep_& step);
    // One sort of the step, its moves kept.
    void SortAwake_(ActivationStep_& step, LayerList& list, LayerSortKey key);
    // The id list's keys and awake marks, its awake objects' event words cleared.
    void TakeIdKeys_(ActivationStep_& step);
    // Whether a woken object stands in the lists twice, with the kept order.
    BIT WokenRepeat_(const ActivationStep_& step) const;
    // The id list sorted, the asleep cut from the position lists' tails, the awake marks sorted.
    void SortIdList_(ActivationStep_& step);
    // The asleep entries of the id list are parked or let go; their places stay empty.
    void ReleaseAsleep_(const ActivationStep_& step);
    // The ids and groups of the entries that stay, for the next step's first walk.
    void KeepIdWords_(ActivationStep_& step);
    // The id list closes up over the empty places; the order and the words are kept.
    void CloseUpIdList_(const ActivationStep_& step);
    // Keeps the order the step leaves: with fromKept, from the kept order the step started with
    // (startCount entries, the woken after them) and the sorts' moves; else, when the lists hold
    // objects only and the sorts' moves are known, from the lists themselves.
    void KeepOrder_(BIT fromKept, std::size_t startCount, BIT keepable);

public:
    // Activation steps that started from the order the last one kept, and those of them that
    // also took the ids and groups from it; for the tests.
    U64 keptOrderSteps = 0, keptIdSteps = 0;
};

// The runtime's current level, through which the engine functions and the debugger reach the
// running level; assigned by BLevel::MakeCurrent.
extern Sx<BLevel> currentLevel;
