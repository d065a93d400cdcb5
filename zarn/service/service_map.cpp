/*
 * Each call looks the id up once; a write checks the key before it replaces, inserts or erases, so
 * a refusal changes nothing.
 */
#include "zarn/service/service_map.h"

#include <stdexcept>

#include "zarn/diagnostics.h"

namespace zarn {

// Initialized dynamically, so initializers in other source files may run earlier and find it null.
std::shared_ptr<iservice_map> serviceRegistry = std::make_shared<service_map>();

void service_map::setService(const boost::uuids::uuid& accessKey,
                             const boost::uuids::uuid& serviceId,
                             const std::shared_ptr<ibase>& service) {
    const auto found = _services.find(serviceId);
    if (found != _services.end() && found->second.accessKey != accessKey) {
        TRACE_THROW(std::logic_error("access denied"));
    }
    if (service) {
        if (found != _services.end()) {
            found->second.service = service;  // the key is already this one
        } else {
            _services.emplace(serviceId, map_entry{accessKey, service});
        }
    } else if (found != _services.end()) {
        // The key goes with the entry, so the next publisher may bind this id to a different one.
        _services.erase(found);
    }
}

std::shared_ptr<ibase> service_map::getService(const boost::uuids::uuid& serviceId) const {
    const auto found = _services.find(serviceId);
    return found != _services.end() ? found->second.service : nullptr;
}

}  // namespace zarn
