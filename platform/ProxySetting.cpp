#include "platform/ProxySetting.h"

#include <QStringList>
#include <cstdlib>

namespace platform {
namespace {

QByteArray Variable(const char* lower, const char* upper) {
    // The lower-case name wins, as it does for the desktop's other programs.
    if (const char* value = std::getenv(lower)) return QByteArray(value);
    if (const char* value = std::getenv(upper)) return QByteArray(value);
    return {};
}

// "http://user:secret@proxy:3128/" gives "proxy:3128". A proxy address
// without a port gets the port its scheme implies for http (80); anything
// that is no address at all is passed on as it stands and found wanting by
// whoever parses the list.
QString ProxyHostAndPort(QString value) {
    const qsizetype scheme = value.indexOf(QLatin1String("://"));
    if (scheme >= 0) value.remove(0, scheme + 3);
    const qsizetype slash = value.indexOf(u'/');
    if (slash >= 0) value.truncate(slash);
    const qsizetype at = value.lastIndexOf(u'@');
    if (at >= 0) value.remove(0, at + 1);
    if (!value.isEmpty() && !value.contains(u':') && scheme >= 0) value += QLatin1String(":80");
    return value;
}

}  // namespace

ProxySetting ProxySettingFrom(const QByteArray& httpProxy, const QByteArray& noProxy) {
    ProxySetting setting;
    const QString proxy = QString::fromUtf8(httpProxy).trimmed();
    if (proxy.isEmpty()) return setting;
    setting.explicitProxy = true;
    setting.proxyList = QStringLiteral("http=") + ProxyHostAndPort(proxy);
    QStringList entries;
    for (const QString& entry : QString::fromUtf8(noProxy).split(u',', Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty()) entries << entry.trimmed();
    }
    setting.bypassList = entries.join(u' ');
    return setting;
}

ProxySetting QueryProxySetting() {
    return ProxySettingFrom(Variable("http_proxy", "HTTP_PROXY"), Variable("no_proxy", "NO_PROXY"));
}

}  // namespace platform
