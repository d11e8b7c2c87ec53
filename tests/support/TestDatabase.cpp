/*
 * Gives each test its own database file by copying a template that is built once per process with
 * the full schema. It also reads the environment settings for tests run against a database server.
 */
#include "TestDatabase.h"

#include "data/SchemaUpgrader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <mutex>

namespace {

QString templateFile()
{
    // The statics keep the template folder alive until exit. call_once builds the file once even
    // when tests call this from several threads, and later calls just return its path.
    static QTemporaryDir dir;
    static QString file;
    static std::once_flag once;
    std::call_once(once, [] {
        const QString f = dir.filePath(QStringLiteral("template.fdb"));
        fb::ConnectParams p;
        p.database = f;
        fb::Attachment att = fb::Attachment::create(p);
        SchemaUpgrader::upgrade(att);
        // Detached before any copy is taken, so the copies start from the finished schema.
        att.detach();
        file = f;
    });
    return file;
}

} // namespace

TestDatabase::TestDatabase()
{
    // An unusable folder leaves the object without a path or a copied file.
    if (!m_dir.isValid())
        return;
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    m_valid = QFile::copy(templateFile(), m_path);
    // The copy is made readable and writable by its owner only.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

fb::ConnectParams TestDatabase::params(const QString &charset) const
{
    fb::ConnectParams p;
    p.database = m_path;
    p.charset = charset;
    return p;
}

fb::Attachment TestDatabase::attach(const QString &charset) const
{
    return fb::Attachment::attach(params(charset));
}

QString TestDatabase::serverAddress()
{
    return qEnvironmentVariable("CASH_FB_SERVER");
}

QString TestDatabase::serverPassword()
{
    return qEnvironmentVariable("CASH_FB_SERVER_PASSWORD");
}

QString TestDatabase::serverFolder()
{
    return qEnvironmentVariable("CASH_FB_SERVER_DIR");
}

bool TestDatabase::serverRequired()
{
    // Only the exact value "1" counts; anything else, including unset, means not required.
    return qEnvironmentVariable("CASH_FB_SERVER_REQUIRED") == QLatin1String("1");
}

fb::ConnectParams TestDatabase::newServerDatabase()
{
    fb::ConnectParams p;
    // Each call makes a new name from a 128-bit UUID, so separate runs never share a server
    // database file.
    p.database = serverAddress() + QLatin1Char(':') + serverFolder() + QLatin1Char('/') +
                 QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    p.password = serverPassword();
    return p;
}
