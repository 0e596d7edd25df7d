#pragma once
// The edit tag: a one-line text field whose editing an edit-text model of its own does, fed with
// the tag's rectangle, font, mode and digit limits on every input pass. A field inside a list row
// can be bound to one cell of the row's entry, which it writes its text back into. Main thread
// only.

#include "RGUI/CEditText.h"
#include "RGUI/TQtmlTags.h"

#include <string>

class Tedit : public QtmlTagClass<Tedit, QtmlClassKind::Tedit>
{
public:
    Tedit(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tedit(const Tedit&) = default;
    ~Tedit() override;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    // Redraws on every pass while the model holds the focus.
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;

    // The bound cell first, then the "text" property; the model takes it on the next input pass.
    void SetText(const std::string& text);
    // Binds the field to a cell of a list entry: the entry is held and the column checked at
    // each use, so growing or replacing the entry's cells never leaves the binding dangling.
    void BindCell(const Sx<UList>& entry, U32 column);
    // The bound cell's text; null when there is none (no entry, or the entry has no such cell).
    std::string* BoundCell();

    // A clone edits with a model of its own and looks its drop-down list up again; a snapshot
    // holds no model and no references.
    void OnClone();
    void OnSnapshot();

    S32 align = 0; // 0 left, 1 right, 2 centre (drawn as left)
    S32 mode = 0;  // CEditText modes 0..7
    S32 digits = 0;
    S32 decimals = 0;
    S32 tree = 0; // a list cell: focus only through a row that allows it
    Sx<CEditText> model;
    Sx<UList> boundEntry;
    U32 boundColumn = 0;
    BIT bindingPending = true;
    Sx<IQtmlTag> boundList;
    BIT borrowedItems = false;

private:
    QGEID Font_();
};

// The input step the text and edit tags share: false (and nothing else done) for an empty clip;
// else the input switch for an active, visible tag, the colour state from the parent (or the
// forced state) and the tooltip. `active` comes back and-ed with the tag's visibility.
BIT TextInputPrologue(IQtmlTag& tag, BIT& active, const QtmlRect& clip, S32 stateWord);
