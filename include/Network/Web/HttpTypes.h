// The HTTP request and response types shared by the web endpoints and their handlers.
#pragma once
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <functional>

// Requests carry no body: one with a body is refused by the parser.
using HttpRequest = boost::beast::http::request<boost::beast::http::empty_body>;
using HttpResponse = boost::beast::http::message_generator;
// Runs on the web thread; it must touch nothing of the main thread's state.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// A small text answer with the status's reason as its HTML body; correct Content-Length, no body
// for HEAD.
HttpResponse MakeStatusResponse(const HttpRequest& request, boost::beast::http::status status, bool keepAlive);
