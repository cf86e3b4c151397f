#include "WebPages.h"

namespace lumetra::fake {

namespace {

struct Page {
    const char* path;
    const char* title;
    const char* body;
};

constexpr Page kPages[] = {
    {"/public/help", "Help",
     "Sign in with your company account, pick a project and start a task. The agent records "
     "your working time, breaks and idle time, and sends them to your company."},
    {"/public/privacy-policy", "Privacy Policy",
     "While a task runs the agent records the application in front and takes screenshots at "
     "random minutes. This demo company keeps them on this computer only."},
    {"/public/terms", "Terms & Conditions",
     "This is the demo company's web site, served by the fake company servers on this "
     "computer. There are no terms to accept."},
};

QByteArray render(const Page& page) {
    const QString title = QString::fromUtf8(page.title).toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<title>%1 · Lumetra Demo Company</title></head>\n<body style=\""
                          "font-family:sans-serif;max-width:40em;margin:3em auto\">"
                          "<h1>%1</h1>\n<p>%2</p>\n<p><a href=\"/\">The day as the company "
                          "sees it</a></p></body></html>\n")
        .arg(title, QString::fromUtf8(page.body).toHtmlEscaped())
        .toUtf8();
}

} // namespace

std::optional<QByteArray> WebPages::page(const QString& path) {
    for (const Page& page : kPages) {
        if (path == QLatin1StringView(page.path)) {
            return render(page);
        }
    }
    return std::nullopt;
}

} // namespace lumetra::fake
