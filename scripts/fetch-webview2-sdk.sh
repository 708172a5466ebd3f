#!/usr/bin/env bash
# Restores the pinned WebView2 SDK (header and loader) for the Windows cross build into build-deps/nuget/
# (ignored), once per version. The version is pinned in packaging/windows/webview2-sdk/webview2-sdk.csproj;
# the NuGet client checks the package's signature and hash.
set -euo pipefail
cd "$(dirname "$0")/.."
project=packaging/windows/webview2-sdk/webview2-sdk.csproj
version=$(sed -n 's/.*"Microsoft.Web.WebView2" Version="\[\([0-9.]*\)\]".*/\1/p' "$project")
packages=build-deps/nuget
[ -f "$packages/microsoft.web.webview2/$version/build/native/include/WebView2.h" ] && exit 0
command -v dotnet >/dev/null || { echo "fetch-webview2-sdk: the .NET SDK (dotnet) is needed to restore the WebView2 SDK" >&2; exit 1; }
# Restored from a copy, so that the restore's own files stay out of the source tree.
work=build-deps/webview2-restore
mkdir -p "$work"
cp "$project" "$work/"
DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$work/webview2-sdk.csproj" --packages "$packages" -v quiet
