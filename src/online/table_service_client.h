#pragma once

#include <stdexcept>

#include "online/table_sync_settings.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

// A put the table service did not take; the text never contains the credentials.
class TableServiceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One PutItem of `item` (attribute name to typed value, e.g. {"username": {"S": "ann"}}) into
// the settings' table, signed with AWS Signature V4 by libcurl. An item with the same key is
// replaced whole. Only an answer of HTTP 200 counts as stored; anything else throws
// TableServiceError.
void put_table_item(const TableSyncSettings& settings, const Json& item);

}  // namespace glimmerfen
