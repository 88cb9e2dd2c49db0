// Properties declared by their accessors: reading, checked writing and the "this" checks.
#include <gtest/gtest.h>
#include <string>
#include "Engine/LastError.h"
#include "Engine/NativeState.h"
#include "Engine/ReflectionHelpers.h"

using namespace Ferrox3D;

namespace {

// m_LockChanges counts calls to SetLocked, which shows whether a rejected write ever reached the
// setter.
class CCar : public CBaseObject {
public:
    const std::string& GetModel() const { return m_Model; }
    std::string m_Model = "coupe";
    int32_t m_Speed = 40;
    float m_Fuel = 0.5f;
    bool m_bLocked = false;
    int m_LockChanges = 0;
};

// Shared state handed to every property. ClassProperty reads m_pCarClass through the member
// pointer in its type to check that 'this' is a Car.
struct tGarage {
    ReflectedClass* m_pCarClass = nullptr;
    int32_t m_SpeedLimit = 120;
    std::string m_Name = "north";
};

// Free accessors take the garage first, then the object for class properties. This one computes a
// value that no member holds: 40 - 120 = -80 with the defaults.
int32_t SpeedOverLimit(tGarage& garage, CCar& car) { return car.m_Speed - garage.m_SpeedLimit; }
void SetLocked(CCar& car, bool locked) {
    car.m_bLocked = locked;
    ++car.m_LockChanges;
}
std::string Shout(tGarage& garage) { return garage.m_Name + "!"; }

using CarProperty = Reflection::ClassProperty<tGarage, CCar, &tGarage::m_pCarClass>;
using GarageSetting = Reflection::NamespaceProperty<tGarage>;

class DeclaredPropertyTest : public ::testing::Test {
protected:
    // A property declared with one accessor, such as model, is read-only. A pair declares a getter
    // and a setter, which may mix a member with a function, as locked reads m_bLocked but writes
    // through SetLocked. m_Car is given the Car class so the 'this' checks accept it.
    void SetUp() override {
        ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
        m_Garage.m_pCarClass = pGlobal->NewClass("Car");
        m_pOther = pGlobal->NewClass("Boat");
        ReflectedClass* pCar = m_Garage.m_pCarClass;
        CarProperty::Add<&CCar::GetModel>(pCar, &m_Garage, "model", ARGUMENT_STRING);
        CarProperty::Add<&CCar::m_Speed, &CCar::m_Speed>(pCar, &m_Garage, "speed", ARGUMENT_INTEGER);
        CarProperty::Add<&CCar::m_Fuel, &CCar::m_Fuel>(pCar, &m_Garage, "fuel", ARGUMENT_FLOAT);
        CarProperty::Add<&CCar::m_bLocked, SetLocked>(pCar, &m_Garage, "locked", ARGUMENT_BOOLEAN);
        CarProperty::Add<SpeedOverLimit>(pCar, &m_Garage, "speeding", ARGUMENT_INTEGER);
        GarageSetting::Add<&tGarage::m_Name, &tGarage::m_Name>(pGlobal, &m_Garage, "garage", ARGUMENT_STRING);
        GarageSetting::Add<Shout>(pGlobal, &m_Garage, "shout", ARGUMENT_STRING);
        m_Car.SetReflectedClass(pCar);
    }

    // The value read, as text, or "error: <message>".
    std::string Get(ReflectedProperty* pProperty, CBaseObject* pThis) {
        CNativeState state(&m_Scripting, nullptr, nullptr, pThis);
        if (!pProperty->Get(state))
            return std::string("error: ") + GetLastError();
        size_t length = 0;
        CArgument* pValue = state.GetReturnValue();
        if (pValue->IsBoolean())
            return pValue->ToBoolean() ? "true" : "false";
        if (pValue->IsString())
            return pValue->ToString(&length);
        double number = 0;
        pValue->ToNumber(number);
        return std::to_string(number);
    }
    // The value to store is passed as the state's argument array, so its type errors name argument
    // 1.
    std::string Set(ReflectedProperty* pProperty, CBaseObject* pThis, CArgumentArray& value) {
        CNativeState state(&m_Scripting, nullptr, &value, pThis);
        return pProperty->Set(state) ? "ok" : std::string("error: ") + GetLastError();
    }
    ReflectedProperty* Car(const char* name) { return m_Garage.m_pCarClass->GetProperty(name); }

    CScripting m_Scripting;
    tGarage m_Garage;
    ReflectedClass* m_pOther = nullptr;
    CCar m_Car;
};

// The global properties take a null 'this' because they read the garage itself.
TEST_F(DeclaredPropertyTest, GettersReadMembersMethodsAndFunctions) {
    EXPECT_EQ(Get(Car("model"), &m_Car), "coupe");
    EXPECT_EQ(Get(Car("speed"), &m_Car), "40.000000");
    EXPECT_EQ(Get(Car("locked"), &m_Car), "false");
    EXPECT_EQ(Get(Car("speeding"), &m_Car), "-80.000000");
    EXPECT_EQ(Get(m_Scripting.GetGlobal()->GetProperty("garage"), nullptr), "north");
    EXPECT_EQ(Get(m_Scripting.GetGlobal()->GetProperty("shout"), nullptr), "north!");
    EXPECT_TRUE(Car("model")->IsReadOnly());
    EXPECT_FALSE(Car("locked")->IsReadOnly());
    EXPECT_EQ(Car("fuel")->m_Type, ARGUMENT_FLOAT);
}

// 90.7 is stored as 90 in the integer member. Each rejected value leaves the member untouched, and
// SetLocked is not called, so m_LockChanges stays 0 until the valid write.
TEST_F(DeclaredPropertyTest, SettersCheckTheValueBeforeChangingAnything) {
    CArgumentArray speed, text, yes, name;
    speed.AddNumber(90.7);
    text.AddString("fast");
    yes.AddBoolean(true);
    name.AddString("south");
    EXPECT_EQ(Set(Car("speed"), &m_Car, speed), "ok");
    EXPECT_EQ(m_Car.m_Speed, 90);
    EXPECT_EQ(Set(Car("speed"), &m_Car, text), "error: Expected integer for argument 1");
    EXPECT_EQ(Set(Car("fuel"), &m_Car, text), "error: Expected number for argument 1");
    EXPECT_EQ(m_Car.m_Speed, 90);
    EXPECT_EQ(Set(Car("locked"), &m_Car, text), "error: Expected boolean for argument 1");
    EXPECT_EQ(m_Car.m_LockChanges, 0);
    EXPECT_EQ(Set(Car("locked"), &m_Car, yes), "ok");
    EXPECT_TRUE(m_Car.m_bLocked);
    EXPECT_EQ(m_Car.m_LockChanges, 1);
    EXPECT_EQ(Set(m_Scripting.GetGlobal()->GetProperty("garage"), nullptr, name), "ok");
    EXPECT_EQ(m_Garage.m_Name, "south");
}

// The boat is a CCar in C++, but its reflected class is Boat, so both reads and writes refuse it
// and its speed stays 40.
TEST_F(DeclaredPropertyTest, ThisMustBeOfTheClass) {
    CCar boat;
    boat.SetReflectedClass(m_pOther);
    CArgumentArray speed;
    speed.AddNumber(1);
    EXPECT_EQ(Get(Car("speed"), nullptr), "error: 'this' is null");
    EXPECT_EQ(Get(Car("speed"), &boat), "error: Car expected for 'this'");
    EXPECT_EQ(Set(Car("speed"), &boat, speed), "error: Car expected for 'this'");
    EXPECT_EQ(boat.m_Speed, 40);
}

}  // namespace
