// One wrapper per engine object: sealed wrappers, deferred death across collections.
#include "JSTestSupport.h"
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include "JSScripting/JSReferenceable.h"

namespace {
struct tProbeLog {
    int destroyed = 0;
    int destroyedDuringCollection = 0;
};

class CProbe : public Ferrox3D::CBaseObject {
public:
    explicit CProbe(tProbeLog& log) : m_Log(log) {}
    ~CProbe() override {
        ++m_Log.destroyed;
        // The bool is added as 0 or 1, so this counts the destructions that ran while the JS heap
        // was being collected; every test below expects that count to stay 0.
        m_Log.destroyedDuringCollection += JS::RuntimeHeapIsCollecting();
    }
    tProbeLog& m_Log;
};

// The reserved slots are the ones CJSReferenceable needs. JSCLASS_FOREGROUND_FINALIZE keeps the
// finalizer on the main thread instead of a background one, and s_WrapperOps supplies the class
// hooks.
const JSClass s_ProbeClass = {"Probe", JSCLASS_HAS_RESERVED_SLOTS(CJSReferenceable::SLOT_COUNT) |
                                           JSCLASS_FOREGROUND_FINALIZE,
                              &CJSReferenceable::s_WrapperOps};
}  // namespace

class JSWrapperTest : public JSBindingTest {
protected:
    // Wraps the object and publishes the wrapper as a global variable of the test resource.
    void Publish(CProbe* pProbe, const char* pszName, bool bExtensible) {
        // Entering the global's realm makes the new wrapper belong to the test resource's
        // compartment.
        JSAutoRealm realm(Cx(), m_pEnvironment->GetGlobal());
        JS::RootedObject wrapper(Cx(), JS_NewObject(Cx(), &s_ProbeClass));
        ASSERT_TRUE(wrapper);
        // With bExtensible false the wrapper is sealed; the first test checks that. The test stops
        // if Attach returns null.
        ASSERT_NE(CJSReferenceable::Attach(*m_pScripting, pProbe, wrapper, bExtensible), nullptr);
        JS::RootedObject global(Cx(), m_pEnvironment->GetGlobal());
        // Once defined on the global, the wrapper is reachable from script and survives
        // collections until the property is dropped.
        ASSERT_TRUE(JS_DefineProperty(Cx(), global, pszName, wrapper, JSPROP_ENUMERATE));
    }
    // m_Probes is shared by every probe a test makes, so its counters add up across all of them.
    tProbeLog m_Probes;
    // m_Kept holds probes whose native reference is kept until ManyObjectsAcrossCollections
    // releases it at the end.
    std::vector<CProbe*> m_Kept;
};

// Ordinary non-extensible objects fail silently on assignment in sloppy code, but here all three
// forms must fail the run and log the same error.
TEST_F(JSWrapperTest, AddingToASealedWrapperThrowsInSloppyAndStrictCode) {
    auto* pSealed = new CProbe(m_Probes);
    auto* pOpen = new CProbe(m_Probes);
    Publish(pSealed, "sealed", false);
    Publish(pOpen, "open", true);
    const char* expected = "Error: can't define property \"extra\": Object is not extensible";
    const char* scripts[] = {"sealed.extra = 1", "'use strict'; sealed.extra = 1",
                             "Object.defineProperty(sealed, 'extra', {value: 1})"};
    for (const char* script : scripts) {
        // The log is cleared on each pass, so Has sees only the error from this script.
        m_Log.Clear();
        EXPECT_FALSE(Run(script)) << script;
        EXPECT_TRUE(m_Log.Has(expected, Ferrox3D::LOGTYPE_ERROR)) << script;
    }
    EXPECT_EQ(Eval("'extra' in sealed"), "false");
    EXPECT_EQ(Eval("(open.extra = 5, open.extra)"), "5");
    // Each probe starts with one native reference; releasing it hands the probe's lifetime to its
    // wrapper.
    pSealed->Release();
    pOpen->Release();
}

// Dropping the count to zero does not destroy the probe. Only collecting the wrapper does, exactly
// once, after the collection has ended, and it leaves no record behind.
TEST_F(JSWrapperTest, ObjectDiesOnlyAfterItsWrapperIsCollected) {
    auto* pProbe = new CProbe(m_Probes);
    Publish(pProbe, "probe", false);
    pProbe->Release();  // count 0: the collector decides from here on
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 0) << "still reachable from the script";
    // Deleting the global property removes the only script path to the wrapper.
    ASSERT_TRUE(Run("delete globalThis.probe"));
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 1);
    EXPECT_EQ(m_Probes.destroyedDuringCollection, 0);
    EXPECT_EQ(m_pScripting->GetRecordCount(), 0u);
}

// The reverse case: the script drops the wrapper, but the native reference still held keeps it
// rooted and returned by GetJSScriptReference.
TEST_F(JSWrapperTest, NativeReferenceKeepsTheWrapperRooted) {
    auto* pProbe = new CProbe(m_Probes);
    Publish(pProbe, "probe", false);
    ASSERT_TRUE(Run("probe = null"));
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 0);
    ASSERT_NE(pProbe->GetJSScriptReference(), nullptr) << "the wrapper survives while referenced natively";
    pProbe->Release();
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 1);
}

TEST_F(JSWrapperTest, ReferenceTakenBeforeFinalisationKeepsTheObjectAndDropsTheRecord) {
    auto* pProbe = new CProbe(m_Probes);
    Publish(pProbe, "probe", false);
    pProbe->Release();
    ASSERT_TRUE(Run("probe = null"));
    // The count goes from 0 back to 1 after the script has let go of the wrapper and before any
    // collection.
    pProbe->AddRef();  // taken back natively while the wrapper is unrooted
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 0);
    // The collection finalises the wrapper but spares the referenced object and clears its link to
    // the dead wrapper.
    EXPECT_EQ(pProbe->GetJSScriptReference(), nullptr);
    // Because the link was cleared, Attach can bind a second wrapper to the same object.
    Publish(pProbe, "again", false);  // a fresh wrapper can be made
    pProbe->Release();
    ASSERT_TRUE(Run("again = null"));
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 1);
}

TEST_F(JSWrapperTest, ObliteratedObjectLeavesAHarmlessWrapper) {
    auto* pProbe = new CProbe(m_Probes);
    Publish(pProbe, "probe", false);
    // Obliterate destroys the object at once, even though a wrapper still points at it.
    pProbe->Obliterate();
    EXPECT_EQ(m_Probes.destroyed, 1);
    // The wrapper itself stays a valid script object after its target is gone.
    EXPECT_EQ(Eval("typeof probe"), "object");
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_pScripting->GetRecordCount(), 0u);
}

// Each round makes 200 probes. The 67 with i divisible by 3 (0, 3, ..., 198) are kept and the
// other 133 are released, so 5 rounds destroy 665 and keep 335, and 1000 are gone after the final
// release.
TEST_F(JSWrapperTest, ManyObjectsAcrossCollections) {
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 200; ++i) {
            auto* pProbe = new CProbe(m_Probes);
            // The names p0 to p199 are reused every round, and even indices get extensible
            // wrappers.
            Publish(pProbe, ("p" + std::to_string(i)).c_str(), i % 2 == 0);
            if (i % 3 != 0)
                pProbe->Release();
            else
                m_Kept.push_back(pProbe);
        }
        // Deleting all 200 globals makes each wrapper of this round unreachable before the
        // collection.
        ASSERT_TRUE(Run("for (let i = 0; i < 200; ++i) delete globalThis['p' + i]"));
        m_pScripting->CollectGarbage();
    }
    EXPECT_EQ(m_Probes.destroyed, 5 * 133);
    for (CProbe* pProbe : m_Kept)
        pProbe->Release();
    m_pScripting->CollectGarbage();
    EXPECT_EQ(m_Probes.destroyed, 1000);
    EXPECT_EQ(m_Probes.destroyedDuringCollection, 0);
}

// A reconnect loop as a script sees it: each pass wraps a new client record and drops it. The
// records are collected along the way, without anyone asking for a collection.
TEST_F(JSWrapperTest, WrappedObjectsStayBoundedWithoutExplicitCollections) {
    // No CollectGarbage call appears in this loop. Any destruction must come from collections the
    // scripting layer starts by itself, over 20 multiples of its per-collection wrapper threshold.
    constexpr int PASSES = 20 * static_cast<int>(CJSScripting::WRAPPERS_PER_COLLECTION);
    int mostAlive = 0;
    for (int i = 0; i < PASSES; ++i) {
        auto* pProbe = new CProbe(m_Probes);
        Publish(pProbe, "client", false);
        pProbe->Release();
        // The throw checks that the new wrapper arrived; assigning null then drops it.
        ASSERT_TRUE(Run("if (typeof client !== 'object') throw 0; client = null"));
        // i + 1 probes have been made so far, so this is the number alive right now.
        mostAlive = std::max(mostAlive, i + 1 - m_Probes.destroyed);
    }
    // The number alive never reaches four thresholds' worth, and more than half of all probes are
    // destroyed within the loop.
    EXPECT_LT(mostAlive, 4 * static_cast<int>(CJSScripting::WRAPPERS_PER_COLLECTION));
    EXPECT_GT(m_Probes.destroyed, PASSES / 2);
    EXPECT_EQ(m_Probes.destroyedDuringCollection, 0);
}
