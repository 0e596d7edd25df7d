#pragma once
// The fixture of the tag suites: Allegro and the renderer up, and no TestTag left alive after.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/TestTag.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

class TagTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CRender::Init();
        live_ = TestTag::live;
    }
    void TearDown() override
    {
        CRender::Exit();
        EXPECT_EQ(TestTag::live, live_);
    }
    int live_ = 0;
};
