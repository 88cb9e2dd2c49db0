// The handler list behind events, commands, key binds and network handlers: changes during a walk.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "Engine/HandlerList.h"

using namespace Ferrox3D;

namespace {

struct tHandler {
    tHandler(std::string name, std::string* pDeleted) : m_Name(std::move(name)), m_pDeleted(pDeleted) {}
    ~tHandler() { *m_pDeleted += m_Name; }
    std::string m_Name;
    std::string* m_pDeleted;
    std::function<void()> m_Action;  // run when the handler runs
};

class HandlerListTest : public ::testing::Test {
protected:
    tHandler* Add(const std::string& name, std::function<void()> action = {}) {
        tHandler* pHandler = m_List.Add(std::make_unique<tHandler>(name, &m_Deleted));
        pHandler->m_Action = std::move(action);
        return pHandler;
    }
    void RemoveNamed(const std::string& name) {
        m_List.RemoveIf([&](const tHandler& handler) { return handler.m_Name == name; });
    }
    size_t Walk(bool newestFirst = false) {
        auto visit = [&](tHandler& handler) {
            m_Ran += handler.m_Name;
            if (handler.m_Action)
                handler.m_Action();
            return true;
        };
        return newestFirst ? m_List.WalkNewestFirst(visit) : m_List.Walk(visit);
    }

    CHandlerList<tHandler> m_List;
    std::string m_Ran, m_Deleted;
};

TEST_F(HandlerListTest, RemovalOutsideAWalkDeletesAtOnce) {
    Add("a"), Add("b"), Add("c");
    EXPECT_EQ(Walk(true), 3u);
    EXPECT_EQ(m_Ran, "cba");
    RemoveNamed("b");
    EXPECT_EQ(m_Deleted, "b");
    EXPECT_EQ(m_List.GetLiveCount(), 2u);
}

// a removes itself and c, and adds d: a finishes, c never runs, d waits for the next walk, and
// nothing is deleted before the walk ends.
TEST_F(HandlerListTest, ChangesDuringAWalkWaitForItsEnd) {
    std::string deletedDuringWalk = "-";
    Add("a", [&] {
        RemoveNamed("a");
        RemoveNamed("c");
        Add("d");
        deletedDuringWalk = m_Deleted;
    });
    Add("b", [&] { EXPECT_TRUE(m_List.IsWalking()); });
    Add("c");
    EXPECT_EQ(Walk(), 2u);
    EXPECT_EQ(m_Ran, "ab");
    EXPECT_EQ(deletedDuringWalk, "");
    EXPECT_EQ(m_Deleted, "ac");
    EXPECT_FALSE(m_List.IsWalking());
    m_Ran.clear();
    Walk();
    EXPECT_EQ(m_Ran, "bd");
}

TEST_F(HandlerListTest, NestedWalksPurgeOnlyWhenTheOutermostEnds) {
    bool nested = false;
    std::string deletedAfterInner = "-";
    Add("a", [&] {
        if (nested)
            return;
        nested = true;
        RemoveNamed("b");
        Walk();  // the inner walk skips b and ends while the outer one still runs
        deletedAfterInner = m_Deleted;
    });
    Add("b");
    Walk();
    EXPECT_EQ(m_Ran, "aa");
    EXPECT_EQ(deletedAfterInner, "");
    EXPECT_EQ(m_Deleted, "b");
    EXPECT_EQ(m_List.Find([](const tHandler& handler) { return handler.m_Name == "b"; }), nullptr);
}

}  // namespace
