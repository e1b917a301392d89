# Serves the browser build (tools/web-serve): a static server like `python3 -m http.server`,
# but a browser that accepts gzip gets the program, its data and the page compressed (about a
# quarter of their size: what a phone on the network downloads), each compressed once and
# kept until the file changes. X-Uncompressed-Length tells the page's loading bar the size
# it will count.
#
#   python3 web/serve.py HOST PORT DIRECTORY
import functools
import gzip
import http.server
import os
import sys

COMPRESSED = {'.html', '.js', '.wasm', '.data'}


class Handler(http.server.SimpleHTTPRequestHandler):
    packed = {}  # path -> (mtime, size, gzip bytes)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?', 1)[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not accepts or os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        cached = self.packed.get(path)
        if not cached or cached[0] != stat.st_mtime_ns or cached[1] != stat.st_size:
            with open(path, 'rb') as f:
                cached = (stat.st_mtime_ns, stat.st_size, gzip.compress(f.read(), 6))
            self.packed[path] = cached
        body = cached[2]
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('X-Uncompressed-Length', str(stat.st_size))
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        if self.command == 'GET':
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the page went away mid-download
        return None


def main():
    host, port, directory = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    Handler.extensions_map = {**Handler.extensions_map, '.wasm': 'application/wasm', '.data': 'application/octet-stream'}
    server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=directory))
    port = server.server_address[1]  # port 0 picks a free one (the smoke test does)
    print(f'Serving HTTP on {host} port {port} (http://{host}:{port}/) ...', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
