#pragma once
// A small tag class for the tag base and list model tests, until the real classes land: the
// common flags plus "text" and "count", a live-object counter and a draw counter.

#include "RGUI/IQtmlTag.h"

#include <string>

class TestTag : public QtmlTagImpl<TestTag>
{
public:
    // As the markup initialisation leaves a tag: its own template, flags typed.
    explicit TestTag(std::string id = "", BIT isText = false) : text_(isText)
    {
        ++live;
        tagId = std::move(id);
        cloneSource = this;
        properties.resize(Names().size());
        (void)SetBoolProperty("enabled", true);
        (void)SetBoolProperty("visible", true);
        (void)SetBoolProperty("gpudl", false);
        changed = false;
    }
    TestTag(const TestTag& other) : QtmlTagImpl(other), window(other.window), text_(other.text_) { ++live; }
    TestTag(const TestTag& source, IQtmlTag* newParent)
        : QtmlTagImpl(source), window(source.window), text_(source.text_)
    {
        ++live;
        FinishClone_(source, newParent);
    }
    ~TestTag() override { --live; }

    // Appends a new child made here and answers it.
    TestTag& Add(std::string id = "", BIT isText = false)
    {
        Sx<IQtmlTag> child(new TestTag(std::move(id), isText));
        child->parent = this;
        children.Append(child);
        return static_cast<TestTag&>(*child);
    }

    void Draw(QtmlRect clip, BIT parentVisible) override
    {
        ++draws;
        IQtmlTag::Draw(clip, parentVisible);
    }
    BIT IsTtext() const override { return text_; }
    BIT IsTwin() const override { return window; }
    const QtmlNameList& PropertyNames() const override { return Names(); }
    const QtmlPropertyIndex& PropertyIndex() const override
    {
        static const QtmlPropertyIndex index = [] {
            QtmlPropertyIndex built;
            built.Build(Names());
            return built;
        }();
        return index;
    }
    static const QtmlNameList& Names()
    {
        static const QtmlNameList names = {"enabled", "visible", "gpudl", "text", "count"};
        return names;
    }

    static inline int live = 0;
    int draws = 0;
    BIT window = false; // answers as a window tag

private:
    BIT text_;
};
