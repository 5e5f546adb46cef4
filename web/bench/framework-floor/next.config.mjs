// The framework floor of the desktop benchmark (tests/bench/bare_web_view.cpp): the least page
// of the web application's own framework, built as the application is (a static export).
const nextConfig = { output: "export", images: { unoptimized: true }, poweredByHeader: false };

export default nextConfig;
