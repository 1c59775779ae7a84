/*
 * Keeps the address of one request, moved in from the parameter.
 */
#include "client/core/http_request.h"

#include <utility>

HttpRequest::HttpRequest(QString address) : address_(std::move(address)) {}
