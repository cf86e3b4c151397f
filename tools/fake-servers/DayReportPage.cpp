#include "DayReportPage.h"

#include "FakeCompany.h"
#include "ServerState.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace lumetra::fake {

namespace {

// Safe in element content and in double- or single-quoted attributes.
QString escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString text(const QJsonObject& record, const char* key) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'f', 0);
    }
    return value.isNull() || value.isUndefined() ? QString() : QStringLiteral("?");
}

QString cell(const QString& value) {
    return QStringLiteral("<td>") + escape(value) + QStringLiteral("</td>");
}

QString duration(qint64 seconds) {
    if (seconds < 0) {
        return QStringLiteral("running");
    }
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Only a PNG in a data URL is shown as a picture: anything else a client sent could point the
// browser elsewhere.
bool isPngDataUrl(const QString& url) {
    static const QRegularExpression pattern(
        QStringLiteral("^data:image/png;base64,[A-Za-z0-9+/]+={0,2}$"));
    return pattern.match(url).hasMatch();
}

QString sessionsTable(const ServerState& state) {
    QString rows;
    const QList<FakeSession>& sessions = state.sessions();
    for (auto it = sessions.crbegin(); it != sessions.crend(); ++it) {
        rows += QStringLiteral("<tr>") + cell(QString::number(it->id)) + cell(it->sessionType()) +
                cell(it->startTime()) + cell(it->endTime()) +
                cell(duration(it->durationSeconds())) + cell(it->taskId()) + cell(it->project()) +
                QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty()) {
        return QStringLiteral("<p class=\"none\">No sessions yet.</p>\n");
    }
    return QStringLiteral("<table><tr><th>Id</th><th>Type</th><th>Start (UTC)</th>"
                          "<th>End (UTC)</th><th>Duration</th><th>Task</th><th>Project</th>"
                          "</tr>\n") +
           rows + QStringLiteral("</table>\n");
}

QString windowLogsTable(const ServerState& state) {
    QString rows;
    const QList<QJsonObject>& logs = state.windowLogs();
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        rows += QStringLiteral("<tr>") + cell(text(*it, "start_time")) +
                cell(text(*it, "end_time")) + cell(text(*it, "app_title")) +
                cell(text(*it, "window_title")) + cell(text(*it, "win_url")) +
                cell(text(*it, "session_id")) + QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty()) {
        return QStringLiteral("<p class=\"none\">No window logs yet.</p>\n");
    }
    return QStringLiteral("<table><tr><th>Start (UTC)</th><th>End (UTC)</th>"
                          "<th>Application</th><th>Window</th><th>Address</th>"
                          "<th>Session</th></tr>\n") +
           rows + QStringLiteral("</table>\n");
}

QString screenshots(const ServerState& state) {
    QString figures;
    const QList<QJsonObject>& activities = state.activities();
    for (auto it = activities.crbegin(); it != activities.crend(); ++it) {
        QString picture = text(*it, "screenshot_tbn_url");
        if (picture.isEmpty()) {
            picture = text(*it, "screenshot_url");
        }
        const QString caption =
            text(*it, "time_stamp") + QStringLiteral(" · session ") + text(*it, "session_id");
        figures += QStringLiteral("<figure>");
        if (isPngDataUrl(picture)) {
            figures += QStringLiteral("<img src=\"%1\" alt=\"Screenshot\">").arg(escape(picture));
        } else {
            figures += QStringLiteral("<div class=\"missing\">no picture</div>");
        }
        figures += QStringLiteral("<figcaption>") + escape(caption) +
                   QStringLiteral("</figcaption></figure>\n");
    }
    if (figures.isEmpty()) {
        return QStringLiteral("<p class=\"none\">No screenshots yet.</p>\n");
    }
    return QStringLiteral("<div class=\"shots\">\n") + figures + QStringLiteral("</div>\n");
}

} // namespace

QByteArray DayReportPage::render(const ServerState& state, const FakeCompany& company) {
    QString who = company.fullName;
    if (!company.companyName.isEmpty()) {
        who += QStringLiteral(" · ") + company.companyName;
    }
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Lumetra demo server</title><style>"
        "body{font-family:sans-serif;background:#0F1117;color:#fff;margin:24px}"
        "h1{font-size:20px}h2{font-size:16px;color:#8B8FA8;margin-top:28px}"
        "table{border-collapse:collapse}td,th{border:1px solid #2D3147;padding:4px 8px;"
        "text-align:left;font-size:13px}th{background:#1A1D27}.none{color:#8B8FA8}"
        ".shots{display:flex;flex-wrap:wrap;gap:12px}figure{margin:0;font-size:12px;"
        "color:#8B8FA8}img{display:block;max-width:240px;border:1px solid #2D3147}"
        ".missing{width:160px;height:90px;border:1px dashed #2D3147}"
        "</style></head><body>\n");
    page +=
        QStringLiteral("<h1>What the company received from ") + escape(who) +
        QStringLiteral("</h1>\n<p class=\"none\">Newest first. Reload to see the latest.</p>\n");
    page += QStringLiteral("<h2>Sessions</h2>\n") + sessionsTable(state);
    page += QStringLiteral("<h2>Screenshots</h2>\n") + screenshots(state);
    page += QStringLiteral("<h2>Window logs</h2>\n") + windowLogsTable(state);
    page += QStringLiteral("</body></html>\n");
    return page.toUtf8();
}

} // namespace lumetra::fake
