// Saving and opening files with the page's own mechanisms, so the same code works in a browser
// and in the application's web view (whose shell answers them with the system's file dialogs).

export function saveTextFile(fileName: string, text: string, type = 'application/json'): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy by the next task; the URL only holds memory after that.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/** Lets the student pick one file and reads it as text; none when the choice was cancelled. */
export function openTextFile(accept = '.json,application/json'): Promise<string | undefined> {
  return new Promise((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    // In the page while the dialog is open: the application's web view may collect an input that
    // nothing holds, and the student's choice then never arrives.
    input.hidden = true;
    document.body.append(input);
    input.addEventListener('change', () => {
      input.remove();
      const file = input.files?.[0];
      if (!file) return resolve(undefined);
      file.text().then(resolve, reject);
    });
    input.addEventListener('cancel', () => {
      input.remove();
      resolve(undefined);
    });
    input.click();
  });
}
