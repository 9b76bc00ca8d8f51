// libcurl client: being written.
