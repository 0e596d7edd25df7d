#include "_InstanceClasses/ILevelLayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The least a layer class is: its own destructor, and the start-state restore that sets the
// changed flag.
class TestLayer : public ILevelLayer
{
public:
    ~TestLayer() override { ++*destroyed; }
    void RestoreStartState() { changed_ = true; }
    int* destroyed = nullptr;
};

TEST(ILevelLayer, FlagsStartClearAndKeepWhatIsStored)
{
    int destroyed = 0;
    auto layer = std::make_unique<TestLayer>();
    layer->destroyed = &destroyed;
    EXPECT_FALSE(layer->GetMark());
    EXPECT_EQ(layer->GetSecondMark(), 0);
    EXPECT_EQ(layer->GetThirdMark(), 0);
    EXPECT_FALSE(layer->IsChanged());

    layer->SetMark(true);
    layer->SetSecondMark(0xA5);
    layer->SetThirdMark(0xFF);
    EXPECT_TRUE(layer->GetMark());
    EXPECT_EQ(layer->GetSecondMark(), 0xA5); // a mark byte keeps its value, not just non-zero
    EXPECT_EQ(layer->GetThirdMark(), 0xFF);
    layer->SetMark(false);
    EXPECT_FALSE(layer->GetMark());
    EXPECT_EQ(layer->GetSecondMark(), 0xA5); // the flags are apart

    layer->RestoreStartState();
    EXPECT_TRUE(layer->IsChanged());
    layer->ClearChanged();
    EXPECT_FALSE(layer->IsChanged());

    std::unique_ptr<ILevelLayer> base = std::move(layer);
    base.reset(); // deletes through the base
    EXPECT_EQ(destroyed, 1);
}

} // namespace
