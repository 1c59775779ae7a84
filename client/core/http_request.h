#pragma once

#include <QString>

// The address of one request to the service.
class HttpRequest {
public:
    explicit HttpRequest(QString address = QString());

    void setAddress(const QString& address) { address_ = address; }
    QString address() const { return address_; }

private:
    QString address_;
};
