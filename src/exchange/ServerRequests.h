#pragma once

#include "HttpOptions.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

class Prompt;

// The requests the terminal makes to the vendor's exchange server. Each
// builds its URL from the base address of the options and reads the answer
// as its caller relies on; no answer, an error page or junk reads as "not
// accepted" / empty. Values typed by people go through EncodeUrlText; codes,
// ids and numbers are appended as they are (only characters that would break
// the query are escaped).
namespace ServerPaths {
inline constexpr char RegisterDb[] = "/client_scripts/version11/register_db.php";
inline constexpr char UploadDocuments[] = "/client_scripts/version11/upload_save_v8.php";
inline constexpr char UploadBalances[] = "/client_scripts/version11/upload_save_balance_v4.php";
inline constexpr char SendECheck[] = "/client_scripts/version11/send_echeck_v2.php";
inline constexpr char UpdateExe[] = "/client_scripts/version12/update_exe.php";
inline constexpr char NeedHelp[] = "/client_scripts/version12/need_help.php";
} // namespace ServerPaths

// The part name and file name of every upload.
inline constexpr char UploadPartName[] = "UploadData";

// A code, id or number appended to a query "as it is": plain characters stay,
// anything that would end the value or start another ("&", "=", "#", blanks)
// is escaped.
QString PlainUrlValue(const QString &value);

// The base address with `pathAndQuery` appended (one slash between them).
QString ServerUrl(const HttpOptions &options, const QString &pathAndQuery);

// Identity request of a database without GUID. Returns the 36-character GUID
// of the answer's first line, or an empty text. The client code goes as given.
QString RequestDatabaseGuid(const HttpOptions &options, const QString &userCode,
                            const QString &pointCode);

// The day's documents and checks; true when the server accepted them (first
// answer line the integer 1). The client code goes as given.
bool UploadDocuments(const HttpOptions &options, const QString &userCode, const QString &guid,
                     int compId, const QDate &day, const QByteArray &payload);

// The balances of one storage; the answer is not acted upon, the result only
// tells whether an exchange took place. The client code goes as given.
bool UploadBalances(const HttpOptions &options, const QString &userCode, const QString &guid,
                    int compId, int serverPointId, const QByteArray &payload);

// The version list: every answer line, or an empty list when there is no
// answer or its first line is not "VersionList".
QStringList GetVersionList(const HttpOptions &options, const QString &userCode, int compId,
                           int currentBuild);

// The build offered for a database version: the value of "Cash<version>=",
// else of the next lower version, down to 0; empty when none has a value.
QString SelectBuild(const QStringList &versionList, int databaseVersion);

// The update archive of a build; empty when there is no answer.
QByteArray DownloadUpdate(const HttpOptions &options, const QString &userCode, int compId,
                          const QString &build);

// The detached signature of that archive: the same request with
// operation=getUpdateSign instead of getUpdate. Empty when there is no answer.
QByteArray DownloadUpdateSignature(const HttpOptions &options, const QString &userCode, int compId,
                                   const QString &build);

struct HelpRequest
{
    QString userCode;
    int regCode = -1;       // workplace key
    QString nameOrg;        // settings: organisation name
    QString contact;        // typed on the help page
    QString phone;          // typed on the help page
    QString pointAddress;   // settings: pharmacy address
    QString text;           // the message
    int typeZapros = 0;     // index of the chosen subject
};

// Sends a support request and tells the user how it went. True when the
// answer's first line is a non-zero integer.
bool SendHelpRequest(const HttpOptions &options, const HelpRequest &request, Prompt &prompt);
