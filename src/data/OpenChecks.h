#pragma once

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// Open (unpaid) checks that nobody is building any more. On a shared
// database other terminals build their checks at the same time, so only
// this connection's open checks go, and those of connections that are no
// longer attached when this user can see every attachment (SYSDBA, the
// owner, the RDB$ADMIN role); a check whose fiscal printing has started
// waits for the register's word and is never deleted here.
namespace OpenChecks {

// Deletes them in the caller's transaction; returns how many went.
int deleteAbandoned(fb::Attachment &att, fb::Transaction &tr);

} // namespace OpenChecks
