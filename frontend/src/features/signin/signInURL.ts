/** The program's loopback server that receives the token after a browser sign-in. */
export const SIGN_IN_CALLBACK = "http://127.0.0.1:9274/auth/callback";

/** The cloud service's Google sign-in page, sending the browser back to the callback. */
export function signInURL(apiURL: string, deviceId: string): string {
  const base = apiURL.replace(/\/+$/, "");
  let url = `${base}/auth/google?redirect=${SIGN_IN_CALLBACK}`;
  if (deviceId) url += `&device_id=${encodeURIComponent(deviceId)}`;
  return url;
}
