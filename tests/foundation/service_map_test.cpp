/*
 * Exercises the rule that ties a published service to its key: another key can neither replace nor
 * remove it until the owner removes it by setting null. A table of set and get steps runs against
 * a new service_map per scenario; further tests cover the traced refusal, the lifetime of stored
 * services and the process-wide registry. The registry and traceHandler outlive a test, so the
 * tests that change them undo it themselves.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "zarn/diagnostics.h"
#include "zarn/service/service_map.h"

namespace zarn {
namespace {

using boost::uuids::uuid;

// Keys and ids that differ in a single byte, first or last, so that a comparison of fewer than
// all sixteen bytes shows.
uuid makeUuid(std::uint8_t first, std::uint8_t last) {
    uuid value{};
    value.data[0] = first;
    value.data[15] = last;
    return value;
}
// k1 and k2 differ in the last byte and k3 differs from k1 in the first, so a comparison that
// skips either end would let a wrong key in.
const uuid k1 = makeUuid(0, 1);
const uuid k2 = makeUuid(0, 2);
const uuid k3 = makeUuid(1, 1);  // same last byte as k1
const uuid id1 = makeUuid(7, 1);
const uuid id2 = makeUuid(7, 2);

enum class op { set, get };
// none stands for a null pointer: a set with it removes the entry, a get with it expects nothing
// to be found.
enum class svc { none, s, t };

struct step {
    op operation;
    uuid key;  // ignored by get
    uuid id;
    svc service;  // set: what is published; get: what must come back
    // True if the set must throw; a later get can then show that the entry is unchanged.
    bool denied = false;
};

struct scenario {
    const char* name;
    std::vector<step> steps;
};

TEST(ServiceMap, AccessKeyRule) {
    // In the scenario that removes nothing, a null set on an unknown id must not reserve it for
    // k1, or k2 could not publish next. Reading is open to anyone, so the second service under id2
    // is found although k2 published it.
    const std::vector<scenario> scenarios = {
        {"unknown id", {{op::get, k1, id1, svc::none}}},
        {"publish and replace",
         {{op::set, k1, id1, svc::s},
          {op::get, k1, id1, svc::s},
          {op::set, k1, id1, svc::t},
          {op::get, k1, id1, svc::t}}},
        {"other key may neither replace nor remove",
         {{op::set, k1, id1, svc::s},
          {op::set, k2, id1, svc::t, true},
          {op::set, k3, id1, svc::t, true},
          {op::set, k2, id1, svc::none, true},
          {op::get, k1, id1, svc::s}}},
        {"removal frees the id for a new key",
         {{op::set, k1, id1, svc::s},
          {op::set, k1, id1, svc::none},
          {op::get, k1, id1, svc::none},
          {op::set, k2, id1, svc::s},
          {op::get, k2, id1, svc::s},
          {op::set, k1, id1, svc::t, true},
          {op::get, k1, id1, svc::s}}},
        {"removing nothing binds nothing",
         {{op::set, k1, id1, svc::none},
          {op::get, k1, id1, svc::none},
          {op::set, k2, id1, svc::s},
          {op::get, k2, id1, svc::s}}},
        {"ids are independent",
         {{op::set, k1, id1, svc::s},
          {op::set, k2, id2, svc::t},
          {op::get, k1, id1, svc::s},
          {op::get, k1, id2, svc::t},
          {op::set, k1, id2, svc::none, true},
          {op::set, k2, id2, svc::none},
          {op::get, k1, id1, svc::s},
          {op::get, k1, id2, svc::none}}},
    };
    const auto s = std::make_shared<ibase>();
    const auto t = std::make_shared<ibase>();
    auto pointer = [&](svc which) -> std::shared_ptr<ibase> {
        return which == svc::s ? s : which == svc::t ? t : nullptr;
    };
    for (const scenario& sc : scenarios) {
        service_map map;
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            const step& st = sc.steps[i];
            SCOPED_TRACE(std::string(sc.name) + ", step " + std::to_string(i));
            if (st.operation == op::get) {
                EXPECT_EQ(map.getService(st.id), pointer(st.service));
            } else if (st.denied) {
                EXPECT_THROW(map.setService(st.key, st.id, pointer(st.service)), std::logic_error);
            } else {
                EXPECT_NO_THROW(map.setService(st.key, st.id, pointer(st.service)));
            }
        }
    }
}

TEST(ServiceMap, RefusalIsTracedAndCarriesAccessDenied) {
    std::vector<std::string> reports;
    traceHandler = [&](const char* text) { reports.emplace_back(text); };
    service_map map;
    map.setService(k1, id1, std::make_shared<ibase>());
    std::string what;
    try {
        // A null service asks for removal, which the wrong key may not do either.
        map.setService(k2, id1, nullptr);
    } catch (const std::logic_error& e) {
        what = e.what();
    }
    // The handler refers to local variables, so it is cleared before an ASSERT can leave the test.
    traceHandler = nullptr;
    EXPECT_EQ(what, "access denied");
    ASSERT_EQ(reports.size(), 1u);
    // The directory prefix, the slash direction and the line number may vary; regex_match requires
    // the whole report to fit, from start to end.
    const std::regex expected(
        "details: std::logic_error\\(\"access denied\"\\)\r\n"
        "what: access denied\r\n"
        "file: [^\r\n]*zarn[/\\\\]service[/\\\\]service_map\\.cpp\r\n"
        "line:[1-9][0-9]*\r\n"
        "stack trace:strack trace not available");
    EXPECT_TRUE(std::regex_match(reports[0], expected)) << reports[0];
}

TEST(ServiceMap, EntriesKeepServicesAliveUntilReplacedRemovedOrDestroyed) {
    std::weak_ptr<ibase> first, second;
    {
        service_map map;
        auto service = std::make_shared<ibase>();
        first = service;
        map.setService(k1, id1, service);
        service = std::make_shared<ibase>();
        second = service;
        map.setService(k1, id2, service);
        // From here the map is the only owner, so the weak pointers show what it keeps.
        service.reset();
        EXPECT_FALSE(first.expired());
        map.setService(k1, id1, std::make_shared<ibase>());
        EXPECT_TRUE(first.expired());  // replaced
        EXPECT_FALSE(second.expired());
        map.setService(k1, id2, nullptr);
        EXPECT_TRUE(second.expired());  // removed
        // Watches the replacement under id1; the shared pointer returned is gone after this
        // statement, which leaves the map as owner.
        second = map.getService(id1);
        EXPECT_FALSE(second.expired());
    }
    EXPECT_TRUE(second.expired());  // the map is gone
}

TEST(ServiceRegistry, ExistsFromLoadAndKeepsTheRule) {
    ASSERT_NE(serviceRegistry, nullptr);
    const uuid id = makeUuid(0xee, 0xee);
    ASSERT_EQ(serviceRegistry->getService(id), nullptr);
    const auto service = std::make_shared<ibase>();
    serviceRegistry->setService(k1, id, service);
    EXPECT_EQ(serviceRegistry->getService(id), service);
    EXPECT_THROW(serviceRegistry->setService(k2, id, nullptr), std::logic_error);
    // Leaves the id free again, since the registry lives on after this test.
    serviceRegistry->setService(k1, id, nullptr);
    EXPECT_EQ(serviceRegistry->getService(id), nullptr);
}

}  // namespace
}  // namespace zarn
