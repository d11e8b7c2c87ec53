#include "SchemaUpgrader.h"

#include "fb/Fb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

std::vector<SchemaUpgrader::Script> SchemaUpgrader::scripts()
{
    std::vector<Script> out;
    const QDir dir(QStringLiteral(":/schema"));
    static const QRegularExpression numbered(QStringLiteral("^(\\d{3})_.*\\.sql$"));
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = numbered.match(name);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out.push_back({m.captured(1).toInt(), name, QString::fromUtf8(f.readAll())});
    }
    std::sort(out.begin(), out.end(), [](const Script &a, const Script &b) {
        return a.number < b.number;
    });
    return out;
}

int SchemaUpgrader::latestVersion()
{
    const auto all = scripts();
    return all.empty() ? 0 : all.back().number;
}

QStringList SchemaUpgrader::splitStatements(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    static const QRegularExpression setTerm(
        QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    auto finish = [&](QString stmt) {
        stmt = stmt.trimmed();
        if (stmt.isEmpty())
            return;
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (commit.match(stmt).hasMatch()) {
            out << QStringLiteral("COMMIT");
            return;
        }
        out << stmt;
    };
    int i = 0;
    while (i < script.size()) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < script.size()) {
                if (script[j] == c) {
                    if (j + 1 < script.size() && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (script.mid(i, 2) == QLatin1String("--")) {
            int j = script.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = script.size();
            i = j; // comments do not reach the server
            continue;
        }
        if (script.mid(i, 2) == QLatin1String("/*")) {
            int j = script.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? script.size() : j + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            finish(current);
            current.clear();
            i += term.size();
            continue;
        }
        current += c;
        ++i;
    }
    finish(current);
    return out;
}

int SchemaUpgrader::currentVersion(fb::Attachment &att)
{
    fb::Transaction tr = att.startTransaction();
    fb::Statement exists(att, tr,
                         QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS "
                                        "WHERE RDB$GENERATOR_NAME = 'BASE_VERSION'"));
    if (!exists.next() || exists.row().toInt(0) == 0)
        return 0;
    exists.close();
    fb::Statement version(att, tr,
                          QStringLiteral("SELECT GEN_ID(BASE_VERSION, 0) FROM RDB$DATABASE"));
    return version.next() ? version.row().toInt(0) : 0;
}

int SchemaUpgrader::upgrade(fb::Attachment &att, const std::function<void(const QString &)> &progress)
{
    const int from = currentVersion(att);
    std::vector<Script> pending;
    for (auto &s : scripts()) {
        if (s.number > from)
            pending.push_back(std::move(s));
    }
    if (pending.empty())
        return 0;
    fb::Transaction tr = att.startTransaction();
    for (const Script &s : pending) {
        if (progress)
            progress(s.name);
        for (const QString &stmt : splitStatements(s.text)) {
            if (stmt == QLatin1String("COMMIT")) {
                tr.commit();
                tr = att.startTransaction();
                continue;
            }
            try {
                fb::Statement st(att, tr, stmt);
                st.execute();
                st.close();
            } catch (const fb::Error &e) {
                throw fb::Error(QStringLiteral("%1: %2\n%3").arg(s.name, e.text(), stmt.left(200)),
                                e.codes(), e.sqlCode());
            }
        }
    }
    // The version moves only when every script went through.
    fb::Statement(att, tr, QStringLiteral("ALTER SEQUENCE BASE_VERSION RESTART WITH %1")
                               .arg(pending.back().number))
        .execute();
    tr.commit();
    return int(pending.size());
}
