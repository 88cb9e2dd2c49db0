// The server registers its script root in documentation order: library, registries, XML classes,
// constants, resource functions, then its own.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Engine/Scripting.h"
#include "Server/ServerResourceMgr.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {

// Collects GetName from each member pointer, in the container's own order.
template <typename Members>
std::vector<std::string> Names(const Members& members) {
    std::vector<std::string> names;
    for (const auto& pMember : members)
        names.push_back(pMember->GetName());
    return names;
}

// The names of wanted, in the order they appear in all.
std::vector<std::string> OrderOf(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    // The result follows the order of all, not of wanted. Comparing it with wanted therefore
    // checks both that each wanted name is present and that the names keep their relative order.
    // Names outside wanted are ignored.
    std::vector<std::string> found;
    for (const std::string& name : all)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            found.push_back(name);
    return found;
}

// A whole server is built for each test. The global namespace under test belongs to the scripting
// object of its resource manager.
class ScriptRootOrderTest : public ::testing::Test {
protected:
    ReflectedNamespace* Global() { return m_Server.GetResourceMgr().GetScripting()->GetGlobal(); }
    CUrboServer m_Server;
};

// Only the relative order of these names is checked, together with the rule that toColour is the
// very first global function.
TEST_F(ScriptRootOrderTest, GlobalFunctionsFollowTheRegistrationSteps) {
    std::vector<std::string> steps = {"toColour", "collectAllGarbage", "inPoly", "addEvent", "addCommandHandler",
                                      "setTimeout", "bindKey", "findResourceByName", "openFile",
                                      "addNetworkHandler", "removeNetworkHandler", "message"};
    EXPECT_EQ(OrderOf(Names(Global()->GetFunctions()), steps), steps);
    EXPECT_EQ(Names(Global()->GetFunctions()).front(), "toColour");
}

TEST_F(ScriptRootOrderTest, ClassesFollowTheRegistrationSteps) {
    std::vector<std::string> steps = {"Stream", "TextReader", "Matrix4x4", "Vec2", "Vec3", "Event", "Timer",
                                      "KeyEvent", "XmlElement", "XmlDocument", "Resource"};
    EXPECT_EQ(OrderOf(Names(Global()->GetClasses()), steps), steps);
}

// The reflection namespace must hold exactly these five functions, in this order.
TEST_F(ScriptRootOrderTest, NamespacesAndReflectionFunctions) {
    EXPECT_EQ(OrderOf(Names(Global()->GetNamespaces()), {"reflection", "module", "sdl", "platform"}),
              (std::vector<std::string>{"reflection", "module", "sdl", "platform"}));
    EXPECT_EQ(Names(Global()->GetNamespace("reflection")->GetFunctions()),
              (std::vector<std::string>{"clone", "move", "tostring", "createFunction", "call"}));
}

// KEYSTATE_UP being the first define shows that the library's constants are registered before any
// others.
TEST_F(ScriptRootOrderTest, LibraryConstantsComeFirst) {
    const auto& defines = m_Server.GetResourceMgr().GetScripting()->GetDefineHandlers()->GetDefines();
    ASSERT_FALSE(defines.empty());
    EXPECT_EQ(defines.front().name, "KEYSTATE_UP");
}

}  // namespace
