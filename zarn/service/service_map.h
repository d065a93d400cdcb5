/*
 * Stores the registry as an ordered map from service id to the service, which it co-owns, and the
 * key that bound it.
 */
#pragma once

#include <map>
#include <memory>

#include <boost/uuid/uuid.hpp>

#include "zarn/service/iservice_map.h"

namespace zarn {

class service_map : public iservice_map {
public:
    struct map_entry {
        boost::uuids::uuid accessKey;
        // Not empty in a stored entry, because setService erases instead.
        std::shared_ptr<ibase> service;
    };

    void setService(const boost::uuids::uuid& accessKey, const boost::uuids::uuid& serviceId,
                    const std::shared_ptr<ibase>& service) override;
    std::shared_ptr<ibase> getService(const boost::uuids::uuid& serviceId) const override;

private:
    std::map<boost::uuids::uuid, map_entry> _services;
};

}  // namespace zarn
