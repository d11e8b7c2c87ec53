#pragma once

#include "exchange/ECheckRequest.h"

#include <functional>
#include <optional>

class Prompt;

namespace fb {
class Attachment;
} // namespace fb

// The electronic receipt of a sold check: its register data and lines read
// from the database into the request of the exchange module.
namespace ECheckOfCheck {

// `base` holds the contact and the settings' codes; nullopt when the check
// has no row.
std::optional<ECheckRequest> read(fb::Attachment &att, int checkId, ECheckRequest base);

// Reads the check and posts the request; the outcome goes to the user. A
// check without a row sends nothing and gives false.
bool send(fb::Attachment &att, const HttpOptions &options, int checkId,
          const ECheckRequest &base, Prompt &prompt);

// After a sale with the e-check button down: `send` with the outcome in the
// work log. A check that cannot be read is told and logged; the sale itself
// stays recorded whatever happens here.
bool sendAfterSale(fb::Attachment &att, const HttpOptions &options, int checkId,
                   const ECheckRequest &base, Prompt &prompt,
                   const std::function<void(const QString &)> &log);

} // namespace ECheckOfCheck
