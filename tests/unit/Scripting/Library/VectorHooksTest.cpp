// The to-string and clone hooks of Vec2 and Vec3, called the way the bindings call them.
#include <gtest/gtest.h>
#include <string>
#include "Engine/LastError.h"
#include "Engine/NativeState.h"
#include "Engine/ReflectionHelpers.h"
#include "Scripting/Library/ScriptLibrary.h"

using namespace Ferrox3D;

namespace {

// No VM is created here; the hooks are called directly through Reflection, the same way the
// bindings call them.
class VectorHooksTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterLibraryFunctions(m_Scripting); }

    // The new object's reference is adopted, so it is released at the end of the test. The cast
    // relies on the vector classes constructing a CObjectValue of the matching type.
    template <typename V>
    Strong<CObjectValue<V>> Make(ReflectedClass* pClass, const V& value) {
        auto pObject = Strong<CObjectValue<V>>::Adopt(
            static_cast<CObjectValue<V>*>(Reflection::Construct(&m_Scripting, pClass)));
        pObject->m_Value = value;
        return pObject;
    }
    // The hook is called with no arguments. A missing or non-string result gives "<no text>", so
    // the test fails with a readable difference instead of crashing, and the streamed GetLastError
    // explains why the call failed.
    std::string Text(CBaseObject* pObject) {
        CReturnValue result;
        EXPECT_TRUE(Reflection::CallHook(&m_Scripting, nullptr, *pObject->GetReflectedClass()->GetToStringHook(),
                                         pObject, nullptr, result))
            << GetLastError();
        CArgument* pText = result.GetReturnArgument();
        return pText && pText->IsString() ? pText->ToString() : "<no text>";
    }

    CScripting m_Scripting;
};

TEST_F(VectorHooksTest, ToStringOfLargeValuesIsNotCut) {
    auto pVec3 = Make(m_Scripting.GetGlobal()->GetVec3Class(), CVector3D(3e38f, -3e38f, 3e38f));
    // The float nearest to 3e38 printed in full with three decimals; a fixed-size buffer would cut
    // this text short.
    const std::string big = "300000000549775575777803994281145270272.000";
    EXPECT_EQ(Text(pVec3), "X: " + big + " Y: -" + big + " Z: " + big);
    auto pVec2 = Make(m_Scripting.GetGlobal()->GetVec2Class(), CVector2D(1.5f, -2.0f));
    EXPECT_EQ(Text(pVec2), "X: 1.500 Y: -2.000");
}

TEST_F(VectorHooksTest, CloneIsANewObjectOfTheSameClass) {
    ReflectedClass* pClass = m_Scripting.GetGlobal()->GetVec3Class();
    auto pOriginal = Make(pClass, CVector3D(1, 2, 3));
    CReturnValue result;
    ASSERT_TRUE(Reflection::CallHook(&m_Scripting, nullptr, *pClass->GetCloneHook(), pOriginal, nullptr, result));
    // The copy comes back as the returned object. Comparing its pointer with the original shows it
    // is a new object, not the same one returned again.
    auto* pCopy = dynamic_cast<CObjectValue<CVector3D>*>(result.GetReturnArgument()->ToObject());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pOriginal.Get());
    EXPECT_EQ(pCopy->GetReflectedClass(), pClass);
    EXPECT_EQ(pCopy->m_Value, CVector3D(1, 2, 3));
}

}  // namespace
