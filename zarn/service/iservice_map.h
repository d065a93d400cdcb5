#pragma once

// The process-wide registry of shared services, keyed by uuid.

#include <memory>

#include <boost/uuid/uuid.hpp>

#include "zarn/ibase.h"

namespace zarn {

class iservice_map : public ibase {
public:
    // Publishes `service` under `serviceId`, or removes the entry when `service` is empty (an id
    // without entry and an empty service change nothing). The first publication binds the id to
    // `accessKey`; while the entry exists only the same key may replace or remove it. A different
    // key is reported through the trace handler and throws std::logic_error("access denied");
    // the registry is unchanged then, as it is when inserting runs out of memory (std::bad_alloc).
    virtual void setService(const boost::uuids::uuid& accessKey,
                            const boost::uuids::uuid& serviceId,
                            const std::shared_ptr<ibase>& service) = 0;
    // The service published under `serviceId`, or an empty pointer. Needs no access key.
    virtual std::shared_ptr<ibase> getService(const boost::uuids::uuid& serviceId) const = 0;
};

// Created when the library is loaded and released when it is unloaded; one per loaded library.
// Not safe for concurrent calls.
extern std::shared_ptr<iservice_map> serviceRegistry;

}  // namespace zarn
